/*
 * Checks the parts of the JSON document layer that can be tested without a real script engine:
 * quoting text into a script literal, the shape of the script text loaded into an engine, and how
 * a document uses the platform it is given. Two test platforms stand in for the system. One hands
 * out no engine, the other counts component uses and live engines. Documents take the platform by
 * reference, so it must be declared before them and outlive them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "json/json_document.h"
#include "json/json_script.h"

namespace tarnwick {
namespace {

// The text is converted to UTF-16 and every unit outside printable ASCII is escaped.
TEST(ScriptStringLiteralTest, IsAsciiAndEscapesAfterConversion) {
  struct Case {
    const char* name;
    std::string text;
    std::string literal;
  };
  const Case cases[] = {
      {"plain", "abc", "'abc'"},
      {"empty", "", "''"},
      {"quotes and backslash", "a'b\"c\\d", R"('a\u0027b\u0022c\u005cd')"},
      {"line breaks", "1\r\n2", R"('1\u000d\u000a2')"},
      {"control characters", std::string("\t\x01\x1f\x7f", 4), R"('\u0009\u0001\u001f\u007f')"},
      {"two-byte character ending in 0x5C", "\x95\x5C'", R"('\u661e\u0027')"},
      {"euro sign, 0x80, then a quote", "\x80'", R"('\u20ac\u0027')"},
      {"chinese", "\xD6\xD0\xCE\xC4", R"('\u4e2d\u6587')"},
      {"ends at a zero byte", std::string("ab\0'c", 5), "'ab'"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScriptStringLiteral(c.text), c.literal) << c.name;
  }
  // What the system makes of bytes that are no character is its own (Wine takes a lead
  // byte and the quote after it as one unknown character); the literal is ASCII with its
  // two quotes at the ends whatever it is.
  for (const char* text : {"\xFF'", "\x81'", "\xFE\x7F'", "\xAA\xA1'", "\x81\\'"}) {
    const Text literal = ScriptStringLiteral(text);
    for (const char c : literal) EXPECT_TRUE(c >= 0x20 && c <= 0x7E) << literal;
    EXPECT_EQ(literal.find('\''), 0u) << literal;
    // The second quote found is the last character, so no quote inside can end the literal early.
    EXPECT_EQ(literal.find('\'', 1), literal.size() - 1) << literal;
    EXPECT_EQ(literal.find('\\'), literal.find("\\u")) << literal;
  }
}

TEST(JsonScriptTextTest, IsOneLineAndEndsInsideJson2) {
  const std::string_view script = JsonScriptText();
  EXPECT_EQ(script.find('\n'), std::string_view::npos);
  // A search with rfind from position 0 can match only at the start, so this tests the prefix.
  EXPECT_EQ(script.rfind("function get__count(c){var i=-2;for(v in c)i++;return i}", 0), 0u);
  // The prototype members are added inside json2's closing function, after JSON exists.
  const auto members = script.find("Object.prototype.toJSONString=");
  // Must stop here if the members are absent: npos is the largest value, and the order check below
  // would then pass for nothing.
  ASSERT_NE(members, std::string_view::npos);
  EXPECT_LT(script.find("JSON.parse = function"), members);
  EXPECT_EQ(script.substr(script.size() - 5), "}());");
  EXPECT_GT(JsonScriptTextUnstripped().size(), script.size());
}

// Gives an empty scope and a null engine, which leaves a document nothing to evaluate script with.
class RefusingPlatform final : public ScriptPlatform {
 public:
  ComScope BeginComponents() override { return {}; }
  std::shared_ptr<ScriptEngine> CreateEngine() override { return nullptr; }
};

// The writes come before the reads of the same member, so a value kept anywhere but in an engine
// would show up.
void ExpectEverythingEmpty(ScriptPlatform& platform) {
  JsonDocument document(platform);
  EXPECT_FALSE(document.Parse(R"({"canStartActivity":true})"));
  EXPECT_EQ(document.GetMemberJson("canStartActivity"), "");
  EXPECT_EQ(document.ToJsonText(), "");
  document.SetMember("a", "x");
  document.AppendToArray("x");
  EXPECT_EQ(document.GetValue("a"), "");
  EXPECT_EQ(document.GetValue("a", true), "");
  EXPECT_EQ(document.GetMemberNumber("a"), 0);
  EXPECT_EQ(document.Count(), 0);
  EXPECT_EQ(document.GetItem(0), "");
  EXPECT_FALSE(document.HasMember("a"));
  EXPECT_EQ(document.TypeOf(), kJsonOther);
  // Starts with an entry to prove that GetKeys empties the array even when it has no engine to
  // ask.
  TextArray keys{"stale"};
  EXPECT_EQ(document.GetKeys(keys), 0);
  EXPECT_TRUE(keys.empty());
  document.RemovePathItem("a[0]");
  EXPECT_EQ(document.GetValueDocument("a").ToJsonText(), "");
  EXPECT_EQ(document.Copy().GetItemDocument(0).ToJsonText(), "");
}

TEST(JsonDocumentTest, WithoutAnEngineEveryCallAnswersEmpty) {
  RefusingPlatform refusing;
  ExpectEverythingEmpty(refusing);
#ifndef _WIN32
  ExpectEverythingEmpty(SystemScriptPlatform());
#endif
}

// Counts the component system's uses and the engines alive, and checks that no engine
// outlives the use it was made in.
class CountingPlatform final : public ScriptPlatform {
 public:
  // Returns fixed answers and runs no script. It refers back to the platform in its destructor, so
  // the platform must still exist when the last engine goes.
  struct Engine final : ScriptEngine {
    explicit Engine(CountingPlatform& platform) : platform(platform) { ++platform.liveEngines; }
    ~Engine() override {
      EXPECT_GT(platform.openUses, 0) << "engine released after the component system ended";
      --platform.liveEngines;
    }
    bool SetLanguage(std::string_view language) override {
      this->language = language;
      return true;
    }
    bool SetUseSafeSubset(bool on) override {
      safeSubset = on;
      return true;
    }
    bool AddCode(std::string_view) override {
      EXPECT_TRUE(safeSubset) << "code added before the safe subset was set";
      return true;
    }
    bool Eval(std::string_view) override { return true; }
    Text EvalText(std::string_view) override { return "[1]"; }
    double EvalNumber(std::string_view) override { return 0; }
    bool EvalTruth(std::string_view) override { return true; }

    CountingPlatform& platform;
    std::string language;
    bool safeSubset = false;
  };

  ComScope BeginComponents() override {
    ++openUses;
    // The scope's end undoes the count. The lambda holds the platform's address, which is why a
    // scope must not outlive it.
    return ComScope([this] { --openUses; });
  }
  std::shared_ptr<ScriptEngine> CreateEngine() override {
    auto engine = std::make_shared<Engine>(*this);
    // Kept as a weak pointer, since a shared one would keep the engine alive and spoil the live
    // count.
    engines.push_back(engine);
    return engine;
  }

  int openUses = 0;
  int liveEngines = 0;
  std::vector<std::weak_ptr<Engine>> engines;
};

TEST(JsonDocumentTest, ComponentUsesBalanceAndOutliveEveryEngine) {
  CountingPlatform platform;
  {
    JsonDocument document(platform);
    EXPECT_EQ(platform.openUses, 1);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(document.Parse("[1]"));
    EXPECT_EQ(platform.openUses, 1) << "Parse must not begin another use";
    // Three parses leave one live engine, so a replaced engine is released and not collected.
    EXPECT_EQ(platform.liveEngines, 1);

    JsonDocument copy = document.Copy();
    // The copy has its own component use but shares the engine: two uses, one engine.
    EXPECT_EQ(platform.openUses, 2);
    document.Destroy();
    EXPECT_EQ(platform.openUses, 1);
    EXPECT_EQ(platform.liveEngines, 1) << "the copy still holds the shared engine";

    JsonDocument item = copy.GetItemDocument(0);
    JsonDocument value = copy.GetValueDocument("a");
    copy.RemovePathItem("a[0]");
    // One use for the copy and one each for the item and value documents.
    EXPECT_EQ(platform.openUses, 3);
    value = std::move(item);
    // Move assignment ends the target's old use and takes over the source's, so three become two.
    // The move construction below only hands a use on.
    EXPECT_EQ(platform.openUses, 2);
    JsonDocument moved(std::move(copy));
    EXPECT_EQ(platform.openUses, 2);
  }
  EXPECT_EQ(platform.openUses, 0);
  EXPECT_EQ(platform.liveEngines, 0);
  for (const auto& weak : platform.engines) {
    ASSERT_TRUE(weak.expired());
  }
}

TEST(JsonDocumentTest, EveryEngineRunsJavaScriptInTheSafeSubset) {
  CountingPlatform platform;
  JsonDocument document(platform);
  document.Parse("{}");
  JsonDocument other = document.GetValueDocument("a");
  ASSERT_EQ(platform.liveEngines, 2);
  // Engines released by Parse are gone; check the ones still alive.
  int checked = 0;
  // The engines still alive are counted as well as checked, otherwise a loop that met none would
  // pass.
  for (const auto& weak : platform.engines) {
    if (auto engine = weak.lock()) {
      EXPECT_TRUE(engine->safeSubset);
      EXPECT_EQ(engine->language, "JavaScript");
      ++checked;
    }
  }
  EXPECT_EQ(checked, 2);
}

}  // namespace
}  // namespace tarnwick
