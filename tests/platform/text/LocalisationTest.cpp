// The localisation table: language choice and fallback, placeholders, the warning for a
// missing term, and the shipped table's completeness.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>

#include <nlohmann/json.hpp>

#include "TestSupport.h"
#include "engine/Device.h"
#include "platform/GameSettings.h"
#include "platform/Http.h"
#include "platform/Localisation.h"

using platform::Localisation;
using platform_test::LogCapture;
using platform_test::TempDir;

namespace {

const std::string kShipped = std::string(LUNDER_ASSET_DIR) + "/localisation.json";

// The loaded table and the chosen language are static, shared with the other tests in the program.
// Each test here runs on a small table of its own, and TearDown puts the shipped one back.
class LocalisationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    { std::ofstream(dir_.file("table.json")) << R"({"fallback": "en", "languages": ["en", "de"], "terms": {
        "Best": {"en": "Best: {0}", "de": "Rekord: {0}"},
        "Only": {"en": "English only"},
        "Pair": {"en": "{1} before {0}, {{literal}}, {2} stays"}}})"; }
    // Runs after the inner block has closed the stream, so the whole table is on disk. A fatal
    // failure in SetUp keeps the test body from running against some other table.
    ASSERT_TRUE(Localisation::Load(dir_.file("table.json")));
  }
  void TearDown() override {
    // Clears both the system language code and the explicit choice; leaving either would carry a
    // test's language into later ones.
    engine::SystemInfo::SetSystemLanguageCode("");
    Localisation::FollowSystemLanguage();
    Localisation::Load(kShipped);
  }
  TempDir dir_;
};

}  // namespace

TEST_F(LocalisationTest, LanguageFollowsTheCodeWithEnglishBehindIt) {
  struct Case { const char* code; const char* language; const char* best; };
  // Region, encoding and letter case do not matter: "de_AT.UTF-8" and "DE" both select "de". A
  // language the table does not list, like "pt", or an empty code gives the fallback "en".
  for (Case c : {Case{"de", "de", "Rekord: 7"}, Case{"de_AT.UTF-8", "de", "Rekord: 7"},
                 Case{"DE", "de", "Rekord: 7"}, Case{"pt", "en", "Best: 7"}, Case{"", "en", "Best: 7"}}) {
    Localisation::SetLanguage(c.code);
    EXPECT_EQ(Localisation::Language(), c.language) << c.code;
    EXPECT_EQ(Localisation::Format("Best", 7), c.best) << c.code;
  }
  // Fallback also works term by term: German stays the language, but a term with no German text is
  // shown in English.
  Localisation::SetLanguage("de");
  EXPECT_EQ(Localisation::Get("Only"), "English only");  // missing in German only
}

TEST_F(LocalisationTest, WithoutAChoiceTheSystemLanguageRules) {
  Localisation::FollowSystemLanguage();
  // Changed after FollowSystemLanguage, with no further call to Localisation, so the system code
  // has to be looked at again when a text is formatted.
  engine::SystemInfo::SetSystemLanguageCode("de");  // what --lang does
  EXPECT_EQ(Localisation::Format("Best", 3), "Rekord: 3");
  engine::SystemInfo::SetSystemLanguageCode("ja");
  EXPECT_EQ(Localisation::Format("Best", 3), "Best: 3");
}

TEST_F(LocalisationTest, PlaceholdersTakeArgumentsByNumber) {
  Localisation::SetLanguage("en");
  // Arguments are numbered from 0, so {0} is "a" and {1} is 2, whatever their order in the text.
  // Doubled braces become single ones, and {2} stays as written because only two arguments were
  // given.
  EXPECT_EQ(Localisation::Format("Pair", "a", 2), "2 before a, {literal}, {2} stays");
  // Only digits directly between braces make a placeholder. A space, a letter or an unclosed brace
  // at the end is copied through, and one argument may be used twice.
  EXPECT_EQ(Localisation::FormatText("{0}{0}{ 0}{x}{", {"v"}), "vv{ 0}{x}{");
  EXPECT_EQ(Localisation::Format("Best", 1.5f), "Best: 1.5");
}

TEST_F(LocalisationTest, MissingTermShowsItsNameAndWarnsOnce) {
  LogCapture warnings;
  EXPECT_EQ(Localisation::Get("Nope"), "Nope");
  EXPECT_EQ(Localisation::Format("Nope", 3), "Nope");
  EXPECT_EQ(Localisation::Get("Other"), "Other");
  const auto messages = warnings.Messages(engine::LogType::Warning);
  // Three lookups, two warnings: the repeat is recognised by term, even though the first came
  // through Get and the second through Format.
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_NE(messages[0].find("\"Nope\""), std::string::npos);
  EXPECT_NE(messages[1].find("\"Other\""), std::string::npos);
}

// Found by fuzzing: a fallback of another kind threw out of Load and ended the program.
TEST_F(LocalisationTest, FallbackOfTheWrongKindMeansEnglish) {
  { std::ofstream(dir_.file("odd.json")) << R"({"fallback": 5, "languages": ["de"], "terms": {
      "Best": {"en": "Best: {0}", "de": "Rekord: {0}"}}})"; }
  ASSERT_TRUE(Localisation::Load(dir_.file("odd.json")));
  // "fr" is not listed, so the fallback decides. English is used although this table's language
  // list names only "de", because the term itself has an English text.
  Localisation::SetLanguage("fr");
  EXPECT_EQ(Localisation::Format("Best", 3), "Best: 3");
}

TEST(LocalisationUpper, CoversLatinLetters) {
  EXPECT_EQ(Localisation::ToUpper("Berühre die Blöcke nicht"), "BERÜHRE DIE BLÖCKE NICHT");
  // Upper case can be longer than the input, as ß becomes SS, so the conversion cannot work in
  // place character for character.
  EXPECT_EQ(Localisation::ToUpper("Straße, très, ¿año?"), "STRASSE, TRÈS, ¿AÑO?");
  // ÷ sits among the lower-case Latin-1 letters, where upper case is 0x20 lower; applying that
  // blindly would turn it into ×. The euro sign checks that other multi-byte characters pass
  // through whole.
  EXPECT_EQ(Localisation::ToUpper("€ 5 ÷ 2"), "€ 5 ÷ 2");
}

TEST(ShippedLocalisation, EveryTermInEveryLanguageWithTheEnglishPlaceholders) {
  std::ifstream in(kShipped);
  const auto doc = nlohmann::json::parse(in);
  const std::vector<std::string> languages = doc.at("languages");
  EXPECT_GE(languages.size(), 2u);
  // Collects the marks as a set, so a translation may reorder or repeat them, but may not drop one
  // or add another.
  auto placeholders = [](const std::string& text) {
    std::set<std::string> out;
    static const std::regex ph("\\{[0-9]+\\}");
    for (std::sregex_iterator it(text.begin(), text.end(), ph), end; it != end; ++it) out.insert(it->str());
    return out;
  };
  const std::pair<const char*, std::set<std::string>> expected[] = {
      {"Best", {"{0}"}}, {"Highscore", {}}, {"Loop", {}}, {"Loops", {}}, {"YourBest", {}},
      {"TapToJump", {}}, {"DontTouch", {}}, {"FormattedCredits", {"{0}"}}, {"CreditsRemaining", {"{0}"}},
      {"On", {}}, {"Off", {}}, {"ShareText", {"{0}", "{1}"}}, {"ShareText_Finished", {"{0}", "{1}"}},
  };
  for (const auto& [term, marks] : expected) {
    // Checked before indexing because doc is const: operator[] on a const json object does not
    // insert, and an absent key is not allowed there.
    ASSERT_TRUE(doc["terms"].contains(term)) << term;
    for (const auto& lang : languages) {
      ASSERT_TRUE(doc["terms"][term].contains(lang)) << term << " " << lang;
      EXPECT_EQ(placeholders(doc["terms"][term][lang]), marks) << term << " " << lang;
    }
  }
}

// Data files are read through the capped reader: an endless one is refused, not followed.
TEST(AssetFiles, AnEndlessFileIsRefusedWithAWarning) {
  LogCapture logs;
  EXPECT_FALSE(Localisation::Load("/dev/zero"));
  EXPECT_FALSE(platform::GameSettings::Load("/dev/zero"));
  const auto warnings = logs.Messages(engine::LogType::Warning);
  ASSERT_EQ(warnings.size(), 2u);
  for (const auto& w : warnings) EXPECT_NE(w.find("larger than 16 MiB"), std::string::npos) << w;
  // The shipped table and settings are loaded again because both are static, so later tests find
  // the usual data after the refused loads.
  Localisation::Load(kShipped);
  platform::GameSettings::Load(std::string(LUNDER_ASSET_DIR) + "/game.json");
}

TEST(ShippedGameSettings, DownloadUrlIsAnAbsoluteWebAddress) {
  ASSERT_TRUE(platform::GameSettings::Load(std::string(LUNDER_ASSET_DIR) + "/game.json"));
  const auto url = platform::Url::TryParseAbsolute(platform::GameSettings::Get("DownloadUrl"));
  // Must stop the test on failure, since the next line dereferences the result.
  ASSERT_TRUE(url);
  EXPECT_EQ(url->scheme, "https");
  EXPECT_EQ(platform::GameSettings::Get("NoSuchKey", "fallback"), "fallback");
}
