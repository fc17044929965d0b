// ToolkitJson: the written form of records and values, and reading with key matching,
// unknown keys, defaults and wrong kinds.
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "ostrel/json/ToolkitJson.h"

using namespace Ostrel::ToolkitLibrary;

namespace {

// Holds ToolkitJson to exact output text and to strict rules on what it accepts as input. The
// record types offer a static Fields() tuple that pairs a key with a member pointer, and
// ToolkitJson works from it both when writing and when reading. The write tests compare whole
// strings, so spacing, key order and number form all count. The read tests feed literal text, then
// check the values that land in the members or that a JsonException comes out.
struct Line {
  int LineNumber = 0;
  std::optional<std::string> FileName;
  static constexpr auto Fields() {
    return std::tuple{Field("LineNumber", &Line::LineNumber), Field("FileName", &Line::FileName)};
  }
};

// The gap at 1 matters: High is second in the list but has the value 2, so the expected "Pitch":2
// shows that the underlying value is written, not the position.
enum class Tone { Low = 0, High = 2 };

struct Sample {
  std::optional<std::string> Name;
  double Rate = 60;
  float Scale = 11.4f;
  bool On = true;
  Tone Pitch = Tone::High;
  std::shared_ptr<Line> Inner;
  std::vector<Line> Lines;
  std::optional<std::map<std::string, Json>> Data;
  // The order of this tuple is the order of the keys in the written text, so moving an entry
  // changes the string expected below.
  static constexpr auto Fields() {
    return std::tuple{Field("Name", &Sample::Name),   Field("Rate", &Sample::Rate),   Field("Scale", &Sample::Scale),
                      Field("On", &Sample::On),       Field("Pitch", &Sample::Pitch), Field("Inner", &Sample::Inner),
                      Field("Lines", &Sample::Lines), Field("Data", &Sample::Data)};
  }
};

// Two members whose names differ only by case: exact matches must win.
struct CaseTwins {
  int value = 0;
  int Value = 0;
  static constexpr auto Fields() {
    return std::tuple{Field("value", &CaseTwins::value), Field("Value", &CaseTwins::Value)};
  }
};

TEST(ToolkitJsonWrite, RecordKeepsFieldOrderAndWritesEveryKey) {
  Sample s;
  s.Lines.push_back(Line{42, "Assets/Spawner"});
  EXPECT_EQ(ToolkitJson::ToJson(s),
            R"({"Name":null,"Rate":60.0,"Scale":11.4,"On":true,"Pitch":2,"Inner":null,)"
            R"("Lines":[{"LineNumber":42,"FileName":"Assets/Spawner"}],"Data":null})");
}

TEST(ToolkitJsonWrite, NumbersTakeTheirShortestRoundTripForm) {
  struct Case {
    double value;
    const char* text;
  };
  // A whole number gains ".0" so that it still reads as a float, while 1e+21 has an exponent
  // already and gains nothing.
  for (const Case& c : {Case{60.0, "60.0"}, Case{0.1, "0.1"}, Case{-2.0, "-2.0"}, Case{5.7, "5.7"},
                        Case{1e21, "1e+21"}, Case{123456789012.0, "123456789012.0"}, Case{0.0, "0.0"}})
    EXPECT_EQ(ToolkitJson::ToJson(c.value), c.text) << c.value;
  // Floats must be shortened as floats: 0.1f widened to double first would come out as
  // 0.10000000149011612.
  EXPECT_EQ(ToolkitJson::ToJson(std::vector<float>{0.1f, 3.0f}), "[0.1,3.0]");
  EXPECT_EQ(ToolkitJson::ToJson(std::numeric_limits<double>::infinity()), "null");
}

TEST(ToolkitJsonWrite, MapsListsAndTextEscapes) {
  // Inserted b first, yet written a first, because std::map iterates in key order.
  std::map<std::string, int> m{{"b", 2}, {"a", 1}};
  EXPECT_EQ(JSONParserExtensions::ToJSON(m), R"({"a":1,"b":2})");
  EXPECT_EQ(JSONParserExtensions::ToJSON(std::vector<std::string>{"x\"y", "line\n"}), R"(["x\"y","line\n"])");
  // Bytes that are not UTF-8 must not make serialisation fail.
  EXPECT_EQ(ToolkitJson::ToJson(std::string("a\xff") + "b"), "\"a\xEF\xBF\xBD" "b\"");
}

TEST(ToolkitJsonRead, RoundTripsARecord) {
  Sample s;
  s.Name = "run";
  s.Inner = std::make_shared<Line>(Line{7, std::nullopt});
  s.Data = std::map<std::string, Json>{{"k", Json(1.5)}};
  auto back = ToolkitJson::FromJson<Sample>(ToolkitJson::ToJson(s));
  EXPECT_EQ(back.Name, "run");
  ASSERT_TRUE(back.Inner);
  EXPECT_EQ(back.Inner->LineNumber, 7);
  EXPECT_FALSE(back.Inner->FileName);
  EXPECT_FLOAT_EQ(back.Scale, 11.4f);
  ASSERT_TRUE(back.Data);
  EXPECT_EQ(ToolkitJson::ToJsonString((*back.Data)["k"]), "1.5");
}

TEST(ToolkitJsonRead, KeysMatchExactlyFirstThenIgnoringCase) {
  // The text has the keys in the opposite order to Fields(), so a reader that took the first match
  // ignoring case would put 2 into value.
  auto twins = ToolkitJson::FromJson<CaseTwins>(R"({"Value":2,"value":1})");
  EXPECT_EQ(twins.value, 1);
  EXPECT_EQ(twins.Value, 2);

  // The unknown key holds a nested object and array, so the reader has to pass over a whole
  // subtree, not just one token.
  auto line = ToolkitJson::FromJson<Line>(R"({"linenumber":9,"FILENAME":"f","extra":{"x":[1]}})");
  EXPECT_EQ(line.LineNumber, 9);
  EXPECT_EQ(line.FileName, "f");
}

TEST(ToolkitJsonRead, MissingKeysKeepDefaultsAndBlankTextGivesADefaultRecord) {
  auto s = ToolkitJson::FromJson<Sample>(R"({"On":false})");
  EXPECT_FALSE(s.On);
  EXPECT_EQ(s.Rate, 60);
  EXPECT_EQ(s.Pitch, Tone::High);
  EXPECT_EQ(ToolkitJson::FromJson<Line>("  ").LineNumber, 0);
  EXPECT_EQ(ToolkitJson::FromJson<std::shared_ptr<Line>>("null"), nullptr);
}

TEST(ToolkitJsonRead, AValueOfTheWrongKindFails) {
  // 4294967296 is 2^32, which would wrap to 0 if it were cut to 32 bits; it has to be refused
  // instead.
  for (const char* text : {R"({"LineNumber":"7"})", R"({"LineNumber":3.5})", R"({"LineNumber":true})",
                           R"({"LineNumber":null})", R"({"LineNumber":4294967296})", R"({"FileName":12})",
                           R"({"FileName":{}})", R"([1,2])"}) {
    EXPECT_THROW(ToolkitJson::FromJson<Line>(text), JsonException) << text;
    // TryFromJson reports the same refusals through an empty result instead of an exception.
    EXPECT_FALSE(ToolkitJson::TryFromJson<Line>(text)) << text;
  }
  EXPECT_THROW(ToolkitJson::FromJson<Sample>(R"({"Lines":{}})"), JsonException);
  EXPECT_THROW(ToolkitJson::FromJson<Sample>(R"({"On":1})"), JsonException);
  // An integral number written as a float still reads as an integer.
  EXPECT_EQ(ToolkitJson::FromJson<Line>(R"({"LineNumber":3.0})").LineNumber, 3);
}

TEST(ToolkitJsonRead, MalformedTextFails) {
  EXPECT_THROW(ToolkitJson::FromJson("{\"a\":"), JsonException);
  EXPECT_THROW(ToolkitJson::FromJson<Line>("not json"), JsonException);
}

// The text may be a settings file with keys in it: a refusal names where, never what.
TEST(ToolkitJsonRead, RefusalsNameThePositionAndQuoteNoValue) {
  struct Case {
    std::string text;
    const char* position;  // empty: no position to give
  };
  // In order: an escape JSON does not know (\q), a string that never closes, a bare word, and a
  // number too large for a double.
  const Case cases[] = {
      {"{\n  \"key\": \"s3cr3t\\q\"\n}", "line 2, column"},
      {"{\"key\": \"s3cr3t", "line 1, column"},
      {"{\"key\": s3cr3t}", "line 1, column"},
      {"{\"key\": 1e99999}", ""},
  };
  for (const Case& c : cases) {
    try {
      ToolkitJson::FromJson(c.text);
      ADD_FAILURE() << c.text;
    } catch (const JsonException& e) {
      const std::string message = e.Message();
      EXPECT_EQ(message.find("s3cr3t"), std::string::npos) << message;
      EXPECT_EQ(message.find("99999"), std::string::npos) << message;
      // find("") returns 0, so a case with an empty position passes this check whatever the
      // message says.
      EXPECT_NE(message.find(c.position), std::string::npos) << message;
    }
  }
  // Each value contains the digits 31337 and is refused for a different reason: out of int range,
  // not whole, or a number where text belongs.
  for (const char* text : {R"({"LineNumber":3133700000000})", R"({"LineNumber":31337.5})", R"({"FileName":31337})"}) {
    try {
      ToolkitJson::FromJson<Line>(text);
      ADD_FAILURE() << text;
    } catch (const JsonException& e) {
      EXPECT_EQ(e.Message().find("31337"), std::string::npos) << e.Message();
    }
  }
}

TEST(ToolkitJsonRead, GenericTreeKeepsKeyOrderAndNumberForms) {
  Json tree = ToolkitJson::FromJson(R"({"z":1,"a":60.0,"m":[true,null]})");
  // z stays ahead of a, so the tree keeps the order of the text instead of sorting, and 1 and 60.0
  // keep their integer and float forms.
  EXPECT_EQ(ToolkitJson::ToJsonString(tree), R"({"z":1,"a":60.0,"m":[true,null]})");
}

}  // namespace
