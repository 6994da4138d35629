// The queue action against any reply: with a JSON library in the engine's place, the label
// shows what that library reads as canStartActivity in the reply converted as the action
// converts it, or "false"; and a reply holding a number the engine cannot take shows
// "false" without reaching the engine.
#include <cstddef>
#include <cstdint>

#include "actions/actions.h"
#include "actions/fake_client.h"
#include "json/script_literal_reader.h"

using namespace tarnwick;
using namespace tarnwick::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view reply(reinterpret_cast<const char*>(data), size);
  FakeClient client;
  JsonLibraryPlatform platform;
  client.program.scripts = &platform;
  client.services.texts[Control::编辑框_queueId] = "430";
  client.Reply(reply);
  client.Click(CreateLobbyByQueue);

  const std::string converted = AnsiToUtf8(Utf8ToAnsi(BytesToText(reply)));
  const nlohmann::json expected = ParseJson(converted);
  Text label = "false";
  if (!HasOversizedExponent(converted) && expected.is_object() &&
      expected.contains("canStartActivity")) {
    label = Utf8ToAnsi(DumpJson(expected["canStartActivity"]));
  }
  Check(client.services.texts[Control::标签_当前ID] == label);
  Check(client.requests.size() == 1);
  return 0;
}
