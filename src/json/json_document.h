// A JSON value held in a global variable of a script engine and handled through short
// script texts. Failures give the empty answer of their kind; nothing throws.
#pragma once

#include <memory>
#include <string_view>

#include "json/script_engine.h"
#include "text/text.h"

namespace tarnwick {

// What TypeOf reports and Reset takes.
enum JsonValueKind : int {
  kJsonNull = 0,  // also undefined and a missing last member of the path
  kJsonBoolean = 1,
  kJsonNumber = 2,
  kJsonObject = 4,
  kJsonArray = 5,
  kJsonString = 6,
  kJsonOther = -1,  // any other type, or one that cannot be read
};

// A document belongs to the thread that made it.
class JsonDocument {
 public:
  explicit JsonDocument(ScriptPlatform& platform = SystemScriptPlatform());
  JsonDocument(JsonDocument&& other) noexcept = default;
  JsonDocument& operator=(JsonDocument&& other) noexcept = default;
  JsonDocument(const JsonDocument&) = delete;  // sharing the engine is Copy's, and explicit
  JsonDocument& operator=(const JsonDocument&) = delete;
  ~JsonDocument();

  void Destroy();
  JsonDocument Copy() const;
  void Initialize();
  bool Parse(std::string_view text);
  Text ToJsonText();
  void SetMember(std::string_view name, std::string_view value, bool asJson = false);
  void SetMemberJson(std::string_view name, std::string_view json);
  void SetMemberNumber(std::string_view name, double number);
  double GetMemberNumber(std::string_view name);
  Text GetMemberJson(std::string_view name);
  Text GetValue(std::string_view path, bool asJson = false);
  JsonDocument GetValueDocument(std::string_view path);
  int Count(std::string_view path = {});
  void AppendToArray(std::string_view value, std::string_view path = {}, bool asJson = false);
  JsonDocument GetItemDocument(int index, std::string_view path = {});
  Text GetItem(int index, std::string_view path = {}, bool asJson = false);
  void SetItem(int index, std::string_view value, bool asJson = false);
  void RemoveItem(int index);
  void RemovePathItem(std::string_view pathWithIndex);
  void Reset(int kind);
  void SetRoot(std::string_view value, bool asJson = false);
  bool HasMember(std::string_view name);
  int GetKeys(TextArray& keys, std::string_view path = {});
  int TypeOf(std::string_view path = {});
  void Clear();

  // Gives the engine up and ends this document's use of the component system.
  void Release();

 private:
  struct Uninitialized {};
  JsonDocument(ScriptPlatform& platform, Uninitialized);

  void BeginComponents();
  Text MemberPath(std::string_view path) const;
  Text OptionalMemberPath(std::string_view path) const;
  Text PlainOptionalPath(std::string_view path) const;
  void Assign(std::string_view target, std::string_view value, bool asJson);
  bool Run(std::string_view script);
  Text RunText(std::string_view script);
  double RunNumber(std::string_view script);
  bool RunTruth(std::string_view script);

  Text variableName;
  std::shared_ptr<ScriptEngine> engine;
  // After the engine, so that a move assignment drops the old engine before the use of the
  // component system it was made in. The destructor ends them in that order too (Release).
  ComScope components;
  ScriptPlatform* platform;
};

}  // namespace tarnwick
