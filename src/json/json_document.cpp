#include "json/json_document.h"

#include <cmath>
#include <limits>
#include <utility>

#include "json/json_script.h"
#include "text/extract.h"

namespace tarnwick {
namespace {

// A value crosses into the script as data only: a string literal, parsed as JSON when
// `asJson` is set. Splicing it into the script text would let a value holding a quote, or
// a reply that is a script expression, run as code; JSON.parse of an invalid text throws,
// so the assignment around it changes nothing.
Text ValueExpression(std::string_view value, bool asJson) {
  if (!asJson) return ScriptStringLiteral(value);
  return ConcatText("JSON.parse(", ScriptStringLiteral(value), ")");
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

JsonDocument::JsonDocument(JsonDocument&& other) noexcept
    : variableName(std::move(other.variableName)),
      engine(std::move(other.engine)),
      platform(other.platform),
      componentsBegun(std::exchange(other.componentsBegun, false)) {}

JsonDocument& JsonDocument::operator=(JsonDocument&& other) noexcept {
  if (this != &other) {
    Destroy();
    variableName = std::move(other.variableName);
    engine = std::move(other.engine);
    platform = other.platform;
    componentsBegun = std::exchange(other.componentsBegun, false);
  }
  return *this;
}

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
  if (std::exchange(componentsBegun, false)) platform->EndComponents();
}

// Each document, copies included, holds one use of the component system for as long as it
// holds an engine, so that whichever of them is destroyed last still has one to release
// the engine in. Parse makes a new engine but no new use.
void JsonDocument::BeginComponents() {
  if (!componentsBegun) componentsBegun = platform->BeginComponents();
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
  engine->AddCode(ConcatText("var ", variableName, "=", ValueExpression(text, true)));
  return RunTruth(ConcatText("null !=", variableName));
}

Text JsonDocument::ToJsonText() {
  return RunText(ConcatText("JSON.stringify(", variableName, ")"));
}

void JsonDocument::SetMember(std::string_view name, std::string_view value, bool asJson) {
  if (asJson && value.empty()) value = "{}";
  Run(ConcatText(variableName, ".", name, "=", ValueExpression(value, asJson)));
}

void JsonDocument::SetMemberJson(std::string_view name, std::string_view json) {
  Run(ConcatText(variableName, ".", name, "=", ValueExpression(json, true)));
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
  // The value is an argument, evaluated before the body: an invalid JSON value leaves the
  // target as it was instead of replacing it by an empty array first.
  Run(ConcatText("(function(v){if (Object.prototype.toString.call(", target,
                 ") != '[object Array]') { ", target, "=new Array();} ", target, ".push(v)})(",
                 ValueExpression(value, asJson), ")"));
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
  Run(ConcatText(variableName, "[", NumberToText(index), "]=", ValueExpression(value, asJson)));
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
  RunTruth(ConcatText(variableName, "=", ValueExpression(value, asJson)));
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
