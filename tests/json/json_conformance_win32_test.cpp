// Parsing conformance against the JSON test cases kept in tests/json/json-test-suite.
// y_ files must parse; n_ files must be refused except the few listed here with the reason;
// i_ files may go either way. None may crash, hang or run code.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "json/json_document.h"
#include "text/codepage.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;

// The test environment names the source folder by its host path; Wine maps the host's root
// to Z:.
fs::path CasesFolder() {
  const char* source = std::getenv("TARNWICK_SOURCE_DIR");
  if (source == nullptr || *source == '\0') return {};
  std::string folder = source;
  if (folder.front() == '/') folder = "Z:" + folder;
  std::replace(folder.begin(), folder.end(), '/', '\\');
  return fs::path(folder) / "tests" / "json" / "json-test-suite" / "test_parsing";
}

std::string ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(JsonConformanceTest, ParsesTheSharedCases) {
  const fs::path folder = CasesFolder();
  std::error_code error;
  ASSERT_TRUE(!folder.empty() && fs::is_directory(folder, error))
      << "the JSON test cases are missing (" << folder.string()
      << "): TARNWICK_SOURCE_DIR must name the source tree";
  ASSERT_TRUE(JsonDocument().Parse("{}")) << "the script control cannot be created here";

  // n_ cases accepted anyway, and why. json2 checks the text token by token, then lets the
  // engine evaluate it, so what script syntax allows between valid tokens gets through.
  const std::string kElision = "json2 lets commas through; the engine's array literal takes holes";
  const std::string kLeadingZero = "json2's number pattern and the engine allow leading zeros";
  const std::string kBarePoint = "json2's number pattern and the engine allow \"2.\"";
  const std::string kNumberKey = "json2 does not check key positions; script takes number keys";
  const std::map<std::string, std::string> knownAccepted = {
      {"n_array_comma_and_number.json", kElision},
      {"n_array_double_comma.json", kElision},
      {"n_array_double_extra_comma.json", kElision},
      {"n_array_extra_comma.json", kElision},
      {"n_array_just_comma.json", kElision},
      {"n_array_missing_value.json", kElision},
      {"n_array_number_and_comma.json", kElision},
      {"n_array_number_and_several_commas.json", kElision},
      {"n_multidigit_number_then_00.json", "a Text ends at its first zero byte: \"123\" is left"},
      {"n_number_-01.json", kLeadingZero},
      {"n_number_neg_int_starting_with_zero.json", kLeadingZero},
      {"n_number_with_leading_zero.json", kLeadingZero},
      {"n_number_-2..json", kBarePoint},
      {"n_number_0.e1.json", kBarePoint},
      {"n_number_2.e+3.json", kBarePoint},
      {"n_number_2.e-3.json", kBarePoint},
      {"n_number_2.e3.json", kBarePoint},
      {"n_number_real_without_fractional_part.json", kBarePoint},
      {"n_object_non_string_key.json", kNumberKey},
      {"n_object_non_string_key_but_huge_number_instead.json", kNumberKey},
      {"n_string_unescaped_tab.json",
       "json2's string pattern refuses only quotes, backslashes "
       "and line breaks"},
      {"n_structure_whitespace_formfeed.json", "form feed is white space to json2 and script"},
  };
  // y_ cases refused on purpose.
  const std::map<std::string, std::string> knownRefused = {
      {"y_structure_lonely_null.json",
       "Parse answers whether the value is neither null nor "
       "undefined"},
  };

  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty());

  int refused = 0;
  int negatives = 0;
  std::vector<std::string> accepted;
  std::vector<std::string> implementationDefined;
  for (const fs::path& file : files) {
    const std::string name = file.filename().string();
    // The client's replies are UTF-8; the document takes code page 936.
    const Text text = Utf8ToAnsi(ReadBytes(file));
    JsonDocument document;
    const bool parsed = document.Parse(text);
    document.Clear();  // a failed Parse leaves null, through which no member path reads
    EXPECT_FALSE(document.HasMember("constructor.constructor('return this')().pwned")) << name;
    switch (name[0]) {
      case 'y':
        EXPECT_NE(parsed, knownRefused.count(name) == 1) << name;
        break;
      case 'n':
        ++negatives;
        if (parsed) {
          accepted.push_back(name);
          EXPECT_TRUE(knownAccepted.count(name)) << name << " is accepted: " << text.substr(0, 60);
        } else {
          ++refused;
        }
        break;
      default:
        implementationDefined.push_back(name + (parsed ? ": accepted" : ": refused"));
    }
  }
  std::cout << refused << " of " << negatives << " n_ cases refused\n";
  for (const std::string& name : accepted) {
    const auto known = knownAccepted.find(name);
    std::cout << "  accepted " << name << ": "
              << (known == knownAccepted.end() ? "?" : known->second) << "\n";
  }
  for (const auto& [name, reason] : knownRefused) {
    std::cout << "  refused " << name << ": " << reason << "\n";
  }
  for (const std::string& line : implementationDefined) std::cout << "  " << line << "\n";
}

}  // namespace
}  // namespace tarnwick
