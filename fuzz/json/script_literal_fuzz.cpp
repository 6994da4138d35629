// The script-literal escaper and the number guard in front of the engine, read back by an
// independent literal reader: the literal holds exactly the text's UTF-16 form, and a
// document hands the engine what a JSON library reads as the same value.
#include <cstddef>
#include <cstdint>

#include "json/json_document.h"
#include "json/json_script.h"
#include "script_literal_reader.h"

using namespace tarnwick;
using namespace tarnwick::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Text text = BytesToText(std::string_view(reinterpret_cast<const char*>(data), size));
  const std::u16string units = ToUtf16(text, kCodePageChinese);

  const auto read = ReadScriptLiteral(ScriptStringLiteral(text));
  Check(read.has_value() && *read == units);

  JsonLibraryPlatform platform;
  JsonDocument document(platform);
  const bool parsed = document.Parse(text);
  const std::string utf8 = ToUtf8(units);
  const nlohmann::json expected = ParseJson(utf8);
  const std::vector<std::u16string>& handed = platform.last->literals;
  if (HasOversizedExponent(utf8)) {
    Check(!parsed && handed.empty());
    return 0;
  }
  Check(handed.size() == 1);
  // The guard only writes a lone zero before an exponent as "0.0", which keeps the value.
  const nlohmann::json got = ParseJson(ToUtf8(handed[0]));
  Check(expected.is_discarded() == got.is_discarded());
  if (!expected.is_discarded()) {
    Check(DumpJson(expected) == DumpJson(got));
    Check(parsed == !expected.is_null());
  }
  return 0;
}
