// Against the platform's own script engine.
#include <gtest/gtest.h>

#include <string>

#include "json/json_document.h"

namespace tarnwick {
namespace {

// A global that a reply or value running as script would set, read through the global
// object from a member path.
constexpr const char* kMarker = "constructor.constructor('return this')().pwned";

// Clear replaces the document's value but leaves the engine's globals, so a marker set earlier can
// still be seen. The content is lost, so a caller has to read what it needs first.
bool MarkerSet(JsonDocument& document) {
  document.Clear();  // a failed Parse leaves null, through which no member path reads
  return document.HasMember(kMarker);
}

class JsonDocumentEngineTest : public testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so a machine without the control
  // reports this one cause instead of many failed expectations.
  void SetUp() override {
    ASSERT_TRUE(JsonDocument().Parse("{}")) << "the script control cannot be created here";
  }
};

TEST_F(JsonDocumentEngineTest, ParsesTheLobbyReply) {
  JsonDocument document;
  EXPECT_EQ(document.ToJsonText(), "{}");
  ASSERT_TRUE(document.Parse(R"({"canStartActivity":true})"));
  EXPECT_EQ(document.GetMemberJson("canStartActivity"), "true");
  EXPECT_EQ(document.GetMemberJson("gameMode"), "");
  // A failed Parse does not keep the earlier value: the member read just before is gone
  // afterwards.
  EXPECT_FALSE(document.Parse(""));
  EXPECT_EQ(document.GetMemberJson("canStartActivity"), "");
}

TEST_F(JsonDocumentEngineTest, ParseAcceptsJsonTextsOnly) {
  struct Case {
    const char* text;
    bool parses;
    const char* json;  // ToJsonText afterwards, when it parses
  };
  // 1e999999999 overflows to infinity, which is written as null, and -2E-000000000999999999
  // becomes 0; leading zeros do not add to the exponent's size. Inside a string such digits are
  // harmless. In the row with 0x95 0x5C before the quote, 0x5C is the second byte of a character.
  // Taken for a backslash it would escape the quote, leave the string open and hide the long
  // exponent after it.
  const Case cases[] = {
      {"[1,2]", true, "[1,2]"},
      {"  {\"a\" : null}\r\n", true, R"({"a":null})"},
      {"\"[1,2]\"", true, R"("[1,2]")"},  // a JSON string is that string, not evaluated again
      {"12.5", true, "12.5"},
      {"false", true, "false"},
      {"null", false, nullptr},
      {"", false, nullptr},
      {"{a:1}", false, nullptr},
      {"[1,2", false, nullptr},
      {"'x'", false, nullptr},
      {"1+1", false, nullptr},
      {"new Array(3)", false, nullptr},
      {"function(){}", false, nullptr},
      // The engine hangs on an exponent beyond 32 bits; such texts are refused.
      {"[1e999999999,-2E-000000000999999999]", true, "[null,0]"},
      {"[1e9999999999]", false, nullptr},
      {"[0.4e-00669999999999999999999]", false, nullptr},
      {"[\"1e9999999999\",\"\x95\x5C\",1e0]", true, "[\"1e9999999999\",\"\x95\x5C\",1]"},
      {"[\"\x95\x5C\",1e9999999999]", false, nullptr},
      // 0x80 and 0xFF stand alone and a lead byte before a quote too: none of them hides
      // the number after it.
      {"{\"canStartActivity\":true,\"s\":\"\x80\",\"n\":0.4e0066999999999999}", false, nullptr},
      {"[\"\xFF\",1e9999999999]", false, nullptr},
      {"[\"\x81\",1e9999999999]", false, nullptr},
      {"[\"\x80\"]", true, "[\"\x80\"]"},
      // The engine fails on "0e1", a valid JSON number.
      {"[0e1,-0E+2,10e1,0.0e1]", true, "[0,0,100,0]"},
  };
  for (const Case& c : cases) {
    JsonDocument document;
    EXPECT_EQ(document.Parse(c.text), c.parses) << c.text;
    // The refused cases hold a null pointer in json, so it must not be compared for them.
    if (c.parses) {
      EXPECT_EQ(document.ToJsonText(), c.json) << c.text;
    }
  }
}

// Each reply would set the global marker `pwned` if it ran as script.
TEST_F(JsonDocumentEngineTest, AReplyNeverRunsAsScript) {
  // The replies try different ways out of a value: plain assignments, script inside an object or
  // array, a closing parenthesis or quote, and a line break. The last four put 0x80, 0xFF or the
  // lead byte 0x81 before a quote or backslash, where pairing the bytes wrongly would change where
  // the literal ends.
  const char* const replies[] = {
      "pwned=1",
      "(pwned=1)",
      "{\"a\":(pwned=1)}",
      "[pwned=1]",
      "(function(){pwned=1})()",
      "\"pwned=1\"",
      "1);pwned=(1",
      "'); pwned=1; ('",
      "\\'); pwned=1; //",
      "{\"a\":1}\n;pwned=1",
      "\x80');pwned=1;//",
      "\xFF');pwned=1;//",
      "\x81');pwned=1;//",
      "\x80\\');pwned=1;//",
  };
  {
    // Sets the marker on purpose and looks for it. Without this control the loop below would also
    // pass if MarkerSet could never see a marker.
    JsonDocument control;
    control.SetMember(kMarker, "1");
    ASSERT_TRUE(MarkerSet(control)) << "the marker cannot be seen";
  }
  for (const char* reply : replies) {
    JsonDocument document;
    // The result is ignored because a reply may be valid JSON, as the quoted "pwned=1" is. What
    // counts is that nothing was run.
    document.Parse(reply);
    EXPECT_FALSE(MarkerSet(document)) << reply;
  }
}

TEST_F(JsonDocumentEngineTest, QuotedValuesRoundTripExactly) {
  const std::string values[] = {
      "it's",
      "a \"quote\", a \\ and a\r\nline break",
      "'); pwned=1; ('",
      "\x95\x5C\\",                  // a character whose second byte is 0x5C, then a backslash
      "\xD6\xD0\xCE\xC4 \xA1\xA1x",  // 中文, a full-width space
      std::string("\t\x01\x7f", 3),
      "\x80'\x80\"",  // the euro sign before each quote
  };
  for (const std::string& value : values) {
    JsonDocument document;
    document.SetMember("v", value);
    EXPECT_EQ(document.GetValue("v"), value);
    // GetValue answers an empty string for the empty path, so a root string cannot be read back
    // directly. Its JSON text is put into a second document as a member and read there.
    document.SetRoot(value);
    JsonDocument root;
    root.SetMemberJson("v", document.ToJsonText());
    EXPECT_EQ(root.GetValue("v"), value);
    document.Reset(kJsonArray);
    document.AppendToArray(value);
    // The array has one item here, so setting index 1 extends it to two.
    document.SetItem(1, value);
    EXPECT_EQ(document.GetItem(0), value);
    EXPECT_EQ(document.GetItem(1), value);
    EXPECT_FALSE(MarkerSet(document));
  }
}

TEST_F(JsonDocumentEngineTest, JsonValuesAreParsedAndInvalidOnesChangeNothing) {
  JsonDocument document;
  document.SetMember("a", R"({"b":[1,"x"]})", true);
  // Empty text given as JSON is stored as an empty object, not refused.
  document.SetMember("e", "", true);
  document.SetMemberJson("j", "[true]");
  EXPECT_EQ(document.ToJsonText(), R"({"a":{"b":[1,"x"]},"e":{},"j":[true]})");

  const char* const invalid[] = {"pwned=1", "{a:1}", "[1,", "1);pwned=(1", "'x'"};
  // Member "a" is an object, and appending to something that is no array replaces it with one. The
  // unchanged text therefore shows that a value is checked before its target is touched.
  for (const char* value : invalid) {
    document.SetMember("a", value, true);
    document.SetMemberJson("j", value);
    document.AppendToArray(value, "a", true);
    document.SetItem(0, value, true);
    EXPECT_EQ(document.ToJsonText(), R"({"a":{"b":[1,"x"]},"e":{},"j":[true]})") << value;
  }
  document.SetRoot("pwned=1", true);
  EXPECT_EQ(document.TypeOf(), kJsonObject);
  EXPECT_FALSE(MarkerSet(document));

  document.SetRoot("[3,4]", true);
  EXPECT_EQ(document.ToJsonText(), "[3,4]");
  // Item 0 of [3,4] becomes the object, and the appended [5] is added as one nested array, not
  // merged into the outer one.
  document.SetItem(0, R"({"k":"v"})", true);
  document.AppendToArray("[5]", "", true);
  EXPECT_EQ(document.ToJsonText(), R"([{"k":"v"},4,[5]])");
}

TEST_F(JsonDocumentEngineTest, GetValueAndTheEmptyPath) {
  JsonDocument document;
  ASSERT_TRUE(document.Parse(R"({"s":"x\"y","n":-2.5,"b":false,"o":{"p":[1,2]}})"));
  struct Case {
    const char* path;
    bool asJson;
    const char* value;
  };
  // A path is written as script would write it, with dots, indexes or a quoted key in brackets.
  // Without asJson a string comes back bare, x"y; with it the quotes and escapes are kept. A
  // missing member gives empty text, not "null".
  const Case cases[] = {
      {"s", false, "x\"y"},
      {"s", true, R"("x\"y")"},
      {"n", false, "-2.5"},
      {"n", true, "-2.5"},
      {"o.p", true, "[1,2]"},
      {"o.p[1]", false, "2"},
      {"[\"s\"]", false, "x\"y"},
      {"missing", true, ""},
      {"", false, ""},
      {"", true, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(document.GetValue(c.path, c.asJson), c.value) << c.path << " " << c.asJson;
  }
  // GetValue has no text for the empty path, so the new document is left as after a failed Parse.
  // Count and GetKeys differ: with no path they work on the root.
  EXPECT_EQ(document.GetValueDocument("").ToJsonText(), "null") << "a document whose Parse failed";
  EXPECT_EQ(document.Count(), 4);
  TextArray keys;
  EXPECT_EQ(document.GetKeys(keys), 4);
  // Keys come back in the order of the text, not sorted.
  EXPECT_EQ(keys, (TextArray{"s", "n", "b", "o"}));
}

TEST_F(JsonDocumentEngineTest, CountAndKeysOfObjectsAndArrays) {
  struct Case {
    const char* json;
    const char* path;
    int count;
    TextArray keys;
  };
  // An array's keys are its indexes as text, so ["a","b","c"] gives "0", "1" and "2".
  const Case cases[] = {
      {"{}", "", 0, {}},
      {"[]", "", 0, {}},
      {R"(["a","b","c"])", "", 3, {"0", "1", "2"}},
      {R"({"x":{"y":1,"z":[0]}})", "x", 2, {"y", "z"}},
      {R"({"x":{"y":1,"z":[0]}})", "x.z", 1, {"0"}},
  };
  for (const Case& c : cases) {
    JsonDocument document;
    ASSERT_TRUE(document.Parse(c.json));
    EXPECT_EQ(document.Count(c.path), c.count) << c.json << " " << c.path;
    // The old entry must disappear, also in the cases that have no keys.
    TextArray keys{"stale"};
    EXPECT_EQ(document.GetKeys(keys, c.path), static_cast<int>(c.keys.size()));
    EXPECT_EQ(keys, c.keys) << c.json << " " << c.path;
  }
}

TEST_F(JsonDocumentEngineTest, TypeOfEachKind) {
  JsonDocument document;
  ASSERT_TRUE(document.Parse(R"({"s":"","n":0,"b":true,"o":{},"a":[],"z":null})"));
  struct Case {
    const char* path;
    int kind;
  };
  // A missing member counts as null, but reading a member of a missing one fails in the engine and
  // gives kJsonOther.
  const Case cases[] = {
      {"s", kJsonString},     {"n", kJsonNumber},        {"b", kJsonBoolean},
      {"o", kJsonObject},     {"a", kJsonArray},         {"z", kJsonNull},
      {"missing", kJsonNull}, {"missing.x", kJsonOther}, {"", kJsonObject},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(document.TypeOf(c.path), c.kind) << c.path;
  }
  ASSERT_TRUE(document.Parse("[1]"));
  EXPECT_EQ(document.TypeOf(), kJsonObject) << "the array test goes through the empty path";
}

TEST_F(JsonDocumentEngineTest, ArraysAndItems) {
  JsonDocument document;
  document.Reset(kJsonArray);
  document.AppendToArray("x");
  EXPECT_EQ(document.ToJsonText(), R"(["x"])");

  ASSERT_TRUE(document.Parse(R"({"list":[10,{"k":"v"},30],"s":"t"})"));
  // Passed as JSON, 40 is stored as a number; without the flag it would be the string "40".
  document.AppendToArray("40", "list", true);
  document.AppendToArray("y", "s");  // not an array: replaced by one
  EXPECT_EQ(document.GetItem(1, "list", true), R"({"k":"v"})");
  EXPECT_EQ(document.GetItem(3, "list"), "40");
  EXPECT_EQ(document.GetItemDocument(1, "list").GetValue("k"), "v");
  // Removing index 1 moves the later items down and leaves no hole: [10,{...},30,40] becomes
  // [10,30,40]. A path that leads to nothing changes nothing.
  document.RemovePathItem("list[1]");
  document.RemovePathItem("missing[0]");
  EXPECT_EQ(document.ToJsonText(), R"({"list":[10,30,40],"s":["y"]})");

  ASSERT_TRUE(document.Parse("[1,2,3]"));
  document.RemoveItem(0);
  // After the removal the array is [2,3], so index 1 now means the 3.
  document.SetItem(1, "z");
  EXPECT_EQ(document.ToJsonText(), R"([2,"z"])");
  // Clear gives an empty object whatever the root was, here an array.
  document.Clear();
  EXPECT_EQ(document.ToJsonText(), "{}");
  document.Reset(kJsonBoolean);
  EXPECT_EQ(document.ToJsonText(), "{}") << "other kinds change nothing";
}

TEST_F(JsonDocumentEngineTest, MembersAndNumbers) {
  JsonDocument document;
  document.SetMemberNumber("n", 1.5e10);
  document.SetMemberNumber("m", -0.25);
  EXPECT_EQ(document.GetMemberNumber("n"), 1.5e10);
  // Zero also stands for an absent member, so only HasMember can tell the two apart.
  EXPECT_EQ(document.GetMemberNumber("missing"), 0);
  EXPECT_EQ(document.GetValue("m"), "-0.25");
  EXPECT_TRUE(document.HasMember("n"));
  EXPECT_FALSE(document.HasMember("missing"));
  // The member is stored, but HasMember treats null like a missing member.
  document.SetMemberJson("z", "null");
  EXPECT_FALSE(document.HasMember("z"));
}

TEST_F(JsonDocumentEngineTest, CopySharesTheEngineUntilAParse) {
  JsonDocument document;
  JsonDocument copy = document.Copy();
  // Both documents work on one engine, so a write through either is seen by both.
  copy.SetMember("a", "1");
  document.SetMember("b", "2");
  EXPECT_EQ(document.ToJsonText(), R"({"a":"1","b":"2"})");
  EXPECT_EQ(copy.ToJsonText(), R"({"a":"1","b":"2"})");
  // Parse gives the copy an engine of its own. From here on the two no longer affect each other,
  // and destroying the first leaves the second whole.
  ASSERT_TRUE(copy.Parse("[]"));
  document.SetMember("c", "3");
  EXPECT_EQ(copy.ToJsonText(), "[]");
  EXPECT_EQ(document.ToJsonText(), R"({"a":"1","b":"2","c":"3"})");
  document.Destroy();
  EXPECT_EQ(copy.ToJsonText(), "[]");
}

TEST_F(JsonDocumentEngineTest, ValueAndItemDocumentsAreIndependent) {
  JsonDocument document;
  ASSERT_TRUE(document.Parse(R"({"o":{"k":1},"a":[{"k":2}]})"));
  // Unlike Copy, these calls give documents with their own values. Writes to them do not reach the
  // source, and later changes to the source do not reach them.
  JsonDocument value = document.GetValueDocument("o");
  JsonDocument item = document.GetItemDocument(0, "a");
  value.SetMember("k", "changed");
  item.SetMember("k", "changed");
  EXPECT_EQ(document.ToJsonText(), R"({"o":{"k":1},"a":[{"k":2}]})");
  EXPECT_EQ(value.ToJsonText(), R"({"k":"changed"})");
  document.SetMember("o", "gone");
  EXPECT_EQ(item.ToJsonText(), R"({"k":"changed"})");
}

TEST_F(JsonDocumentEngineTest, RoundTripsJsonTexts) {
  std::string deep;
  // 200 arrays around one two-byte character, to show that this depth passes both the parser and
  // the writer.
  for (int i = 0; i < 200; ++i) deep += "[";
  deep += "\"\xD6\xD0\"";
  for (int i = 0; i < 200; ++i) deep += "]";
  std::string large = "[";
  // Counts from -9999 in steps of 7 up to 24994. Whole numbers this small print just as they were
  // written, so the text can be compared with itself.
  for (int i = 0; i < 5000; ++i) large += (i ? "," : "") + std::to_string(i * 7 - 9999);
  large += "]";
  struct Case {
    const char* name;
    std::string text;
    std::string json;  // ToJsonText; empty means the text itself
  };
  const Case cases[] = {
      {"Chinese", R"({"名":"游戏未运行","k":["信息："]})", ""},
      {"escapes", R"(["\"\\\/\b\f\n\r\t","\u0041\u4e2d"])", R"(["\"\\/\b\f\n\r\t","A中"])"},
      {"deep nesting", deep, ""},
      {"large array", large, ""},
      {"empty containers", R"({"":{},"a":[[],{}]})", ""},
  };
  for (const Case& c : cases) {
    JsonDocument document;
    ASSERT_TRUE(document.Parse(c.text)) << c.name;
    const Text json = document.ToJsonText();
    EXPECT_EQ(json, c.json.empty() ? c.text : c.json) << c.name;
    JsonDocument again;
    // Parsing the output again shows that the document accepts its own text and that a second pass
    // changes nothing more.
    ASSERT_TRUE(again.Parse(json)) << c.name;
    EXPECT_EQ(again.ToJsonText(), json) << c.name;
  }
}

// The engine prints numbers with 15 significant digits, so only those survive ToJsonText
// exactly; its exponent form ("1E+308") differs by engine, so values are compared, not texts.
TEST_F(JsonDocumentEngineTest, NumbersAtTheEdges) {
  struct Case {
    const char* json;
    double value;
    bool survivesText;
  };
  // The largest double has 17 digits here; rounded to 15 it becomes 1.79769313486232E+308, which
  // is too large for a double. 9007199254740993 is 2^53 + 1, which no double can hold, so it is
  // read as the even neighbour 9007199254740992, and that still has 16 digits. 123456789012345 has
  // exactly 15 and survives.
  const Case cases[] = {
      {"1.7976931348623157e308", 1.7976931348623157e308, false},
      {"-1e308", -1e308, true},
      {"1e-300", 1e-300, true},
      {"-1.5e-7", -1.5e-7, true},
      {"0.1", 0.1, true},
      {"-0.0", 0.0, true},
      {"1E2", 100, true},
      {"-2147483649", -2147483649.0, true},
      {"123456789012345", 123456789012345.0, true},
      {"9007199254740993", 9007199254740992.0, false},
  };
  for (const Case& c : cases) {
    JsonDocument document;
    ASSERT_TRUE(document.Parse(std::string("{\"n\":") + c.json + "}")) << c.json;
    // Compared exactly, since reading must give the nearest double. Negative and positive zero
    // compare equal, so the sign of -0.0 is not tested.
    EXPECT_EQ(document.GetMemberNumber("n"), c.value) << c.json;
    if (!c.survivesText) continue;
    JsonDocument again;
    ASSERT_TRUE(again.Parse(document.ToJsonText())) << c.json;
    EXPECT_EQ(again.GetMemberNumber("n"), c.value) << c.json;
  }
  JsonDocument document;
  // An exponent of 400 is short enough for the engine to read, so Parse succeeds and the value
  // becomes infinite.
  ASSERT_TRUE(document.Parse("[1e400]"));
  EXPECT_EQ(document.ToJsonText(), "[null]") << "an infinite number has no JSON form";
}

}  // namespace
}  // namespace tarnwick
