#include "json/json_document.h"

#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include "json/json_script.h"
#include "text/codepage.h"
#include "text/extract.h"

namespace tarnwick {
namespace {

bool IsDigit(char16_t c) {
  return c >= '0' && c <= '9';
}

// Readies a JSON text, already converted to UTF-16, for the engine; empty when the text
// must not reach it. Working on code units, the reader cannot be thrown out of step by a
// byte that the conversion treats otherwise. Two faults of the engine's number reader are
// kept away, outside strings only:
// - it never returns on an exponent that does not fit 32 bits ("0.4e00669999...9006" hangs
//   the program): such a number is 0 or infinite anyway, so the text is refused;
// - it takes "0e1" for a broken octal literal and fails: the zero is written "0.0".
std::optional<std::u16string> ForEngine(std::u16string_view json) {
  constexpr std::size_t kMaxExponentDigits = 9;
  std::u16string prepared;
  prepared.reserve(json.size() + 8);
  bool inString = false;
  for (std::size_t i = 0; i < json.size(); ++i) {
    const char16_t c = json[i];
    if (inString || (c != 'e' && c != 'E')) {
      if (inString && c == '\\' && i + 1 < json.size()) {
        prepared.push_back(c);
        ++i;
      } else if (c == '"') {
        inString = !inString;
      }
      prepared.push_back(json[i]);
      continue;
    }
    const char16_t before = i > 0 ? json[i - 1] : u' ';
    if (IsDigit(before) || before == '.') {
      const bool loneZero =
          before == '0' && (i < 2 || (!IsDigit(json[i - 2]) && json[i - 2] != '.'));
      if (loneZero) prepared.append(u".0");
      std::size_t end = i + 1;
      if (end < json.size() && (json[end] == '+' || json[end] == '-')) ++end;
      while (end < json.size() && json[end] == '0') ++end;
      const std::size_t first = end;
      while (end < json.size() && IsDigit(json[end])) ++end;
      if (end - first > kMaxExponentDigits) return std::nullopt;
    }
    prepared.push_back(c);
  }
  return prepared;
}

// A value crosses into the script as data only: a string literal, parsed as JSON when
// `asJson` is set. Splicing it into the script text would let a value holding a quote, or
// a reply that is a script expression, run as code; JSON.parse of an invalid text throws,
// so the assignment around it changes nothing. Empty when the value must not reach the
// engine at all.
std::optional<Text> ValueExpression(std::string_view value, bool asJson) {
  if (!asJson) return ScriptStringLiteral(value);
  const std::optional<std::u16string> json = ForEngine(ToUtf16(value, kCodePageChinese));
  if (!json) return std::nullopt;
  return ConcatText("JSON.parse(", ScriptStringLiteral(*json), ")");
}

int TruncateToInteger(double value) {
  if (std::isnan(value)) return 0;
  if (value >= static_cast<double>(std::numeric_limits<int>::max()))
    return std::numeric_limits<int>::max();
  if (value <= static_cast<double>(std::numeric_limits<int>::min()))
    return std::numeric_limits<int>::min();
  return static_cast<int>(value);
}

}  // namespace

JsonDocument::JsonDocument(ScriptPlatform& platform) : variableName("da"), platform(&platform) {
  Initialize();
}

JsonDocument::JsonDocument(ScriptPlatform& platform, Uninitialized) : platform(&platform) {}

JsonDocument::~JsonDocument() {
  Destroy();
}

void JsonDocument::Destroy() {
  Release();
  variableName.clear();
}

void JsonDocument::Release() {
  // The engine goes first: it must not outlive the component system it was made in.
  engine.reset();
  components = {};
}

// Each document, copies included, holds one use of the component system for as long as it
// holds an engine, so that whichever of them is destroyed last still has one to release
// the engine in. Parse makes a new engine but no new use.
void JsonDocument::BeginComponents() {
  if (!components) components = platform->BeginComponents();
}

JsonDocument JsonDocument::Copy() const {
  JsonDocument copy(*platform, Uninitialized{});
  copy.variableName = variableName;
  copy.BeginComponents();
  copy.engine = engine;
  return copy;
}

void JsonDocument::Initialize() {
  BeginComponents();
  engine = platform->CreateEngine();
  if (!engine) return;
  // A second guard besides passing values as data only; some hosts ignore it.
  engine->SetUseSafeSubset(true);
  engine->SetLanguage("JavaScript");
  engine->AddCode(JsonScriptText());
  Run(ConcatText("var ", variableName, "={}"));
}

bool JsonDocument::Parse(std::string_view text) {
  if (engine) {
    engine.reset();
    Initialize();
  }
  if (!engine) return false;
  Run(ConcatText("var ", variableName, "=null"));
  const std::optional<Text> value = ValueExpression(text, true);
  if (!value) return false;
  engine->AddCode(ConcatText("var ", variableName, "=", *value));
  return RunTruth(ConcatText("null !=", variableName));
}

Text JsonDocument::ToJsonText() {
  return RunText(ConcatText("JSON.stringify(", variableName, ")"));
}

void JsonDocument::SetMember(std::string_view name, std::string_view value, bool asJson) {
  if (asJson && value.empty()) value = "{}";
  Assign(ConcatText(variableName, ".", name), value, asJson);
}

void JsonDocument::SetMemberJson(std::string_view name, std::string_view json) {
  Assign(ConcatText(variableName, ".", name), json, true);
}

void JsonDocument::SetMemberNumber(std::string_view name, double number) {
  Run(ConcatText(variableName, ".", name, "=", NumberToText(number)));
}

double JsonDocument::GetMemberNumber(std::string_view name) {
  return RunNumber(ConcatText(variableName, ".", name));
}

Text JsonDocument::GetMemberJson(std::string_view name) {
  return RunText(ConcatText("JSON.stringify(", variableName, ".", name, ")"));
}

Text JsonDocument::GetValue(std::string_view path, bool asJson) {
  if (asJson) return RunText(ConcatText("JSON.stringify(", MemberPath(path), ")"));
  if (!engine) return {};
  if (TypeOf(path) == kJsonNumber) return NumberToText(GetMemberNumber(path));
  return RunText(MemberPath(path));
}

JsonDocument JsonDocument::GetValueDocument(std::string_view path) {
  JsonDocument document(*platform);
  document.Parse(RunText(ConcatText("JSON.stringify(", MemberPath(path), ")")));
  return document;
}

int JsonDocument::Count(std::string_view path) {
  return TruncateToInteger(RunNumber(ConcatText("get__count(", OptionalMemberPath(path), ")")));
}

void JsonDocument::AppendToArray(std::string_view value, std::string_view path, bool asJson) {
  const Text target = PlainOptionalPath(path);
  const std::optional<Text> item = ValueExpression(value, asJson);
  if (!item) return;
  // The value is an argument, evaluated before the body: an invalid JSON value leaves the
  // target as it was instead of replacing it by an empty array first.
  Run(ConcatText("(function(v){if (Object.prototype.toString.call(", target,
                 ") != '[object Array]') { ", target, "=new Array();} ", target, ".push(v)})(",
                 *item, ")"));
}

JsonDocument JsonDocument::GetItemDocument(int index, std::string_view path) {
  JsonDocument document(*platform);
  document.Parse(RunText(
      ConcatText("JSON.stringify(", PlainOptionalPath(path), "[", NumberToText(index), "])")));
  return document;
}

Text JsonDocument::GetItem(int index, std::string_view path, bool asJson) {
  const Text item = ConcatText(PlainOptionalPath(path), "[", NumberToText(index), "]");
  return RunText(asJson ? ConcatText("JSON.stringify(", item, ")") : item);
}

void JsonDocument::SetItem(int index, std::string_view value, bool asJson) {
  Assign(ConcatText(variableName, "[", NumberToText(index), "]"), value, asJson);
}

void JsonDocument::RemoveItem(int index) {
  Run(ConcatText(variableName, ".splice(", NumberToText(index), ",1)"));
}

void JsonDocument::RemovePathItem(std::string_view pathWithIndex) {
  const Text memberPath = TextBefore(pathWithIndex, "[");
  const Text indexText = TextBetween(pathWithIndex, "[", "]");
  JsonDocument member(*platform);
  // A member that is missing or null stays as it is, rather than being replaced by the
  // text of a failed parse.
  if (!member.Parse(GetValue(memberPath, true))) return;
  member.RemoveItem(TextToInteger(indexText));
  SetMemberJson(memberPath, member.ToJsonText());
}

void JsonDocument::Reset(int kind) {
  if (kind == kJsonNull || kind == kJsonObject) {
    Run(ConcatText("var ", variableName, "={}"));
  } else if (kind == kJsonArray) {
    Run(ConcatText("var ", variableName, "=new Array()"));
  }
}

void JsonDocument::SetRoot(std::string_view value, bool asJson) {
  Assign(variableName, value, asJson);
}

bool JsonDocument::HasMember(std::string_view name) {
  return RunTruth(ConcatText(variableName, ".", name, " !=null"));
}

int JsonDocument::GetKeys(TextArray& keys, std::string_view path) {
  Text list = RunText(ConcatText("var ary=''; for (var key in ", OptionalMemberPath(path),
                                 ") {ary=ary+ key+','; }"));
  list = ReplaceText(list, "toJSONString,", "", std::nullopt, true);
  list = ReplaceText(list, "parseJSON,", "", std::nullopt, true);
  Run("ary=null");
  keys = SplitText(list, ",");
  return MemberCount(keys);
}

int JsonDocument::TypeOf(std::string_view path) {
  const Text target = PlainOptionalPath(path);
  if (RunTruth(ConcatText(target, "==null"))) return kJsonNull;
  const Text type = RunText(ConcatText("typeof (", target, ")"));
  if (type == "string") return kJsonString;
  if (type == "number") return kJsonNumber;
  if (type == "boolean") return kJsonBoolean;
  if (type == "object") return TextLeft(GetValue(path, true), 1) == "[" ? kJsonArray : kJsonObject;
  return kJsonOther;
}

void JsonDocument::Clear() {
  Run(ConcatText(variableName, "={}"));
}

Text JsonDocument::MemberPath(std::string_view path) const {
  if (TextLeft(path, 1) == "[") return ConcatText(variableName, path);
  return ConcatText(variableName, ".", path);
}

Text JsonDocument::OptionalMemberPath(std::string_view path) const {
  return path.empty() ? variableName : MemberPath(path);
}

Text JsonDocument::PlainOptionalPath(std::string_view path) const {
  return path.empty() ? variableName : ConcatText(variableName, ".", path);
}

void JsonDocument::Assign(std::string_view target, std::string_view value, bool asJson) {
  if (const std::optional<Text> expression = ValueExpression(value, asJson))
    Run(ConcatText(target, "=", *expression));
}

bool JsonDocument::Run(std::string_view script) {
  return engine && engine->Eval(script);
}

Text JsonDocument::RunText(std::string_view script) {
  return engine ? engine->EvalText(script) : Text();
}

double JsonDocument::RunNumber(std::string_view script) {
  return engine ? engine->EvalNumber(script) : 0;
}

bool JsonDocument::RunTruth(std::string_view script) {
  return engine && engine->EvalTruth(script);
}

}  // namespace tarnwick
