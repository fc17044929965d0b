// Tests of the error report document: its JSON shape (every key, in order, null when absent),
// the device snapshot, the exception conversion and the fluent builder.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "engine/Device.h"
#include "engine/Exception.h"
#include "engine/World.h"
#include "ostrel/json/ToolkitJson.h"
#include "ostrel/reporting/ReportMessageBuilder.h"
#include "platform/Clock.h"

namespace {

using namespace Ostrel::ToolkitLibrary;
using std::chrono::system_clock;

// Checks the error report from building to JSON text. Most tests make a report with
// ReportMessageBuilder, write it with ToolkitJson and parse the text again, and Keys then lists an
// object's keys in order so that names and order are compared together. Others build the error and
// environment parts directly from exceptions, a time zone, a world or a language code. The clock,
// the TZ variable, the refresh rate and the language code are shared by the process, so they must
// be set before the snapshot that reads them.
std::vector<std::string> Keys(const Json& j) {
  std::vector<std::string> keys;
  for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
  return keys;
}

// Order matters here, since the tests compare these lists with the parsed keys element by element.
const std::vector<std::string> kErrorKeys{"InnerError", "Data", "ClassName", "Message", "StackTrace"};
const std::vector<std::string> kLineKeys{"LineNumber", "ClassName", "FileName", "MethodName"};

// Pins the clock for one test.
struct PinnedClock {
  explicit PinnedClock(system_clock::time_point t) {
    platform::Clock::SetSource([t] { return t; });
  }
  // Done in the destructor so that a test that leaves early on a failed ASSERT does not leave its
  // time pinned for the next one.
  ~PinnedClock() { platform::Clock::SetSource({}); }
};

// One tick is 100 ns, so 5000000 ticks are half a second. The cast is needed because system_clock
// may count in another unit; a coarser one would cut off the last digits.
system_clock::time_point At(std::int64_t unixSeconds, std::int64_t ticks100ns = 0) {
  return system_clock::time_point(std::chrono::duration_cast<system_clock::duration>(
      std::chrono::seconds(unixSeconds) + std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>(ticks100ns)));
}

TEST(ReportMessageJson, EveryKeyIsPresentInOrderWithNullsForWhatIsAbsent) {
  engine::Screen::SetRefreshRate(60, 1);
  auto report = ReportMessageBuilder::New()
                    .SetEnvironmentDetails()
                    .SetBundleIdentifier()
                    .SetMachineName(std::string("box"))
                    .SetExceptionDetails(std::string("boom"), std::string("A:B (int) (at f:3)"))
                    .SetVersion(std::string("1.2.3"))
                    .Build();
  const std::string text = ToolkitJson::ToJson(*report);
  EXPECT_EQ(text.find('\n'), std::string::npos);
  // None of the texts given to the builder has a colon followed by a space, so they cannot set
  // this off themselves.
  EXPECT_EQ(text.find(": "), std::string::npos) << "no indentation or spacing";
  // Keys can check order only because Json keeps members in the order of the text.
  const Json j = Json::parse(text);

  EXPECT_EQ(Keys(j), (std::vector<std::string>{"OccurredOn", "Details"}));
  const Json& d = j["Details"];
  EXPECT_EQ(Keys(d), (std::vector<std::string>{"MachineName", "Version", "BundleIdentifier", "Error",
                                               "Environment", "Tags", "CustomData", "User", "StackTrace"}));
  EXPECT_TRUE(d["Tags"].is_null());
  EXPECT_TRUE(d["CustomData"].is_null());
  EXPECT_TRUE(d["User"].is_null());
  EXPECT_EQ(d["MachineName"], "box");

  EXPECT_EQ(Keys(d["Error"]), kErrorKeys);
  EXPECT_TRUE(d["Error"]["InnerError"].is_null());
  // An error made from a log message has no exception behind it, so it has neither a data map nor
  // a class name.
  EXPECT_TRUE(d["Error"]["Data"].is_null());
  EXPECT_TRUE(d["Error"]["ClassName"].is_null());
  // Asserted before the element is used below, because indexing past the end of a const array is
  // undefined.
  ASSERT_EQ(d["Error"]["StackTrace"].size(), 1u);
  EXPECT_EQ(Keys(d["Error"]["StackTrace"][0]), kLineKeys);

  const Json& env = d["Environment"];
  EXPECT_EQ(Keys(env), (std::vector<std::string>{
                           "ResolutionWidth", "ResolutionHeight", "RefreshRate", "ShowCursor", "FullScreen",
                           "Orientation", "ProcessorCount", "Cpu", "OsVersion", "DeviceModel", "DeviceType",
                           "SystemMemorySize", "Platform", "SupportsVibration", "UtcOffset", "Locale",
                           "LoadedLevels"}));
  EXPECT_TRUE(env["DeviceType"].is_null());
  EXPECT_EQ(env["Platform"], "Google");
  EXPECT_TRUE(env["LoadedLevels"].is_array());
  // A whole refresh rate keeps its ".0" on the wire.
  EXPECT_NE(text.find("\"RefreshRate\":60.0,"), std::string::npos) << text;
}

TEST(ReportMessageJson, UserRecordHasItsSixKeys) {
  auto user = std::make_shared<ReportIdentifierMessage>(std::string("u-1"));
  user->IsAnonymous = true;
  auto report = ReportMessageBuilder::New().SetUser(user).Build();
  const Json u = Json::parse(ToolkitJson::ToJson(*report))["Details"]["User"];
  EXPECT_EQ(Keys(u), (std::vector<std::string>{"Identifier", "IsAnonymous", "Email", "FullName", "FirstName", "Uuid"}));
  EXPECT_EQ(u["Identifier"], "u-1");
  EXPECT_EQ(u["IsAnonymous"], true);
  EXPECT_TRUE(u["Email"].is_null());
}

TEST(ReportMessageJson, OccurredOnIsTheBuilderCreationTimeInIsoUtc) {
  struct Case { std::int64_t secs, ticks; const char* text; };
  // Trailing zeros of the fraction are dropped, and so is the point when nothing is left. Leading
  // zeros stay: 10 ticks are one microsecond, written .000001.
  const Case cases[] = {
      {1000000000, 5000000, "2001-09-09T01:46:40.5Z"},
      {1000000000, 0, "2001-09-09T01:46:40Z"},
      {1000000000, 1234567, "2001-09-09T01:46:40.1234567Z"},
      {1000000000, 10, "2001-09-09T01:46:40.000001Z"},
  };
  for (const Case& c : cases) {
    // An optional lets the builder be made inside the inner scope, while the clock is pinned, and
    // still be used after the pin has ended.
    std::optional<ReportMessageBuilder> builder;
    {
      PinnedClock pin(At(c.secs, c.ticks));
      builder.emplace(ReportMessageBuilder::New());
    }
    // Built later: the stamp stays the creation time.
    const Json j = Json::parse(ToolkitJson::ToJson(*builder->Build()));
    EXPECT_EQ(j["OccurredOn"], c.text);
    // Reading the text back gives the same instant down to the 100 ns tick.
    EXPECT_EQ(ToolkitJson::FromJsonValue<system_clock::time_point>(j["OccurredOn"]), At(c.secs, c.ticks));
  }
}

TEST(ReportErrorMessageFromLog, EmptyTraceGivesNoLinesAndNoDetailsTrace) {
  auto report = ReportMessageBuilder::New()
                    .SetExceptionDetails(std::string("only a message"), std::string(""))
                    .SetStackTraceString(std::string(""))
                    .Build();
  ASSERT_TRUE(report->Details->Error);
  EXPECT_EQ(report->Details->Error->Message, "only a message");
  ASSERT_TRUE(report->Details->Error->StackTrace);
  EXPECT_TRUE(report->Details->Error->StackTrace->empty());
  EXPECT_FALSE(report->Details->StackTrace);
  const Json d = Json::parse(ToolkitJson::ToJson(*report))["Details"];
  // The two traces differ when empty: the parsed one is an empty list, written [], while the raw
  // one is left unset and written null.
  EXPECT_EQ(d["Error"]["StackTrace"], Json::array());
  EXPECT_TRUE(d["StackTrace"].is_null());
}

TEST(ReportErrorMessageFromException, ConvertsTheWholeInnerChain) {
  auto root = std::make_shared<engine::NullReferenceException>();
  auto middle = std::make_shared<engine::Exception>("InvalidOperationException", "System.InvalidOperationException",
                                                    "middle", root);
  // The chain runs from outer to middle to root, each exception holding the next one as its inner
  // exception.
  engine::Exception outer("ArgumentException", "System.ArgumentException", "outer", middle);
  (*outer.Data())["k"] = "v";

  ReportErrorMessage e(outer);
  // The message is prefixed with the short class name, while ClassName carries the full one with
  // its namespace.
  EXPECT_EQ(e.Message, "ArgumentException: outer");
  EXPECT_EQ(e.ClassName, "System.ArgumentException");
  ASSERT_TRUE(e.InnerError);
  EXPECT_EQ(e.InnerError->Message, "InvalidOperationException: middle");
  ASSERT_TRUE(e.InnerError->InnerError);
  EXPECT_EQ(e.InnerError->InnerError->ClassName, "System.NullReferenceException");
  EXPECT_FALSE(e.InnerError->InnerError->InnerError);

  // Never thrown: the single "none" line.
  ASSERT_EQ(e.StackTrace->size(), 1u);
  EXPECT_EQ((*e.StackTrace)[0].FileName, "none");

  // The data map is the exception's own, not a copy.
  (*outer.Data())["later"] = "seen";
  const Json j = ToolkitJson::ToJsonValue(e);
  EXPECT_EQ(j["Data"], (Json{{"k", "v"}, {"later", "seen"}}));
  // An exception without data entries gives {}, whereas an error made from a log message gives
  // null.
  EXPECT_EQ(j["InnerError"]["InnerError"]["Data"], Json::object());
  EXPECT_TRUE(j["InnerError"]["InnerError"]["InnerError"].is_null());
}

TEST(ReportErrorMessageFromException, ThrownExceptionCarriesParsedEngineTrace) {
  // Starts with a placeholder text because the copy has to outlive the catch block; the assignment
  // below replaces it.
  engine::Exception caught("never set");
  try {
    engine::Throw(engine::InvalidOperationException("thrown"));
  } catch (const engine::Exception& ex) {
    caught = ex;
  }
  // The trace has to survive the copy out of the handler, and it must exist before the messages
  // below dereference it.
  ASSERT_TRUE(caught.StackTrace());
  ReportErrorMessage e(caught);
  ASSERT_FALSE(e.StackTrace->empty());
  // The engine writes this shape; the parser must find a class and a method in it.
  const auto& first = (*e.StackTrace)[0];
  // Only the presence of a class and a method is checked, as the actual names depend on how the
  // engine describes the throwing frame.
  EXPECT_TRUE(first.ClassName.has_value()) << *caught.StackTrace();
  EXPECT_TRUE(first.MethodName.has_value()) << *caught.StackTrace();
}

TEST(ReportMessageBuilder, StepsGivenNothingLeaveTheReportAlone) {
  auto tags = std::make_shared<ReportTags>(ReportTags{"a"});
  auto data = std::make_shared<ReportCustomData>();
  (*data)["n"] = 1;
  auto builder = ReportMessageBuilder::New();
  // Tags, custom data and the raw trace are first set and then given nothing, which shows that an
  // empty step keeps the earlier value. The error and the user only ever get nothing, so they must
  // stay unset.
  builder.SetTags(tags).SetTags(nullptr).SetCustomData(data).SetCustomData(nullptr)
      .SetStackTraceString(std::string("trace")).SetStackTraceString(std::nullopt)
      .SetExceptionDetails(std::string(""), std::string(""))
      .SetExceptionDetails(std::nullopt, std::nullopt)
      .SetExceptionDetails(nullptr)
      .SetUser(nullptr);
  auto report = builder.Build();
  // Compares pointers, so an equal copy of the list would fail.
  EXPECT_EQ(report->Details->Tags, tags);  // the caller's list itself
  EXPECT_EQ(report->Details->CustomData, data);
  EXPECT_EQ(report->Details->StackTrace, "trace");
  EXPECT_FALSE(report->Details->Error);
  EXPECT_FALSE(report->Details->User);
  EXPECT_EQ(builder.Build(), report) << "Build hands out the same report every time";

  const Json d = Json::parse(ToolkitJson::ToJson(*report))["Details"];
  EXPECT_EQ(d["Tags"], Json::array({"a"}));
  EXPECT_EQ(d["CustomData"], (Json{{"n", 1}}));
}

TEST(ReportMessageBuilder, VersionAndMachineName) {
  struct Case { std::optional<std::string> given; std::string written; };
  // An empty version counts as none, so both get the same substitute text.
  const Case cases[] = {{std::string("2.0"), "2.0"}, {std::string(""), "Not supplied"}, {std::nullopt, "Not supplied"}};
  for (const Case& c : cases)
    EXPECT_EQ(ReportMessageBuilder::New().SetVersion(c.given).Build()->Details->Version, c.written);

  // Unlike the steps above, a later empty value does replace the earlier name here.
  auto report = ReportMessageBuilder::New().SetMachineName(std::string("m")).SetMachineName(std::nullopt).Build();
  EXPECT_FALSE(report->Details->MachineName) << "the machine name is taken whatever it is";
  // Compares pointers again: each builder starts its own report, so two builders never share one.
  EXPECT_NE(ReportMessageBuilder::New().Build(), ReportMessageBuilder::New().Build());
}

// Offsets are given to a tenth of an hour, and a quarter hour falls exactly between two tenths. In
// these cases the lower one is taken: 5.75 becomes 5.7, 12.75 becomes 12.7 and -9.75 becomes -9.8.
TEST(ReportEnvironment, UtcOffsetRounding) {
  struct Case { int seconds; double hours; };
  const Case cases[] = {{2 * 3600, 2.0},       {-5 * 3600, -5.0},       {5 * 3600 + 1800, 5.5},
                        {5 * 3600 + 2700, 5.7}, {-(3 * 3600 + 1800), -3.5}, {12 * 3600 + 2700, 12.7},
                        {0, 0.0},              {-(9 * 3600 + 2700), -9.8}};
  for (const Case& c : cases) {
    double h = ReportEnvironmentMessage::UtcOffsetHours(c.seconds);
    EXPECT_DOUBLE_EQ(h, c.hours) << c.seconds;
    // The comparison above treats 0.0 and -0.0 as equal, so the sign needs a check of its own.
    EXPECT_FALSE(std::signbit(h) && h == 0) << "UTC is written 0.0, not -0.0";
  }
}

// The zone is set for the process while the snapshot is taken.
class ZoneTest : public ::testing::TestWithParam<std::pair<const char*, double>> {
 protected:
  void SetUp() override {
    // The value is copied into a string because the setenv below may invalidate the pointer that
    // getenv returned.
    if (const char* tz = std::getenv("TZ")) saved_ = tz;
    setenv("TZ", GetParam().first, 1);
    // Makes the C library read TZ again; changing the variable alone need not affect local time
    // that is already set up.
    tzset();
  }
  void TearDown() override {
    // A variable that was not set is removed again, because an empty TZ is not the same as none.
    if (saved_) setenv("TZ", saved_->c_str(), 1); else unsetenv("TZ");
    tzset();
  }
  // Empty when TZ was not set before the test.
  std::optional<std::string> saved_;
};

TEST_P(ZoneTest, SnapshotTakesTheLocalZone) {
  // Must be constructed in the test body, after SetUp has switched the zone, because the offset is
  // taken at construction.
  ReportEnvironmentMessage env;
  EXPECT_DOUBLE_EQ(env.UtcOffset, GetParam().second);
  // Comparing the text is stricter than the check above, which allows a few units in the last
  // place: a value just off 5.7 would be written with many more digits.
  EXPECT_EQ(ToolkitJson::ToJsonValue(env)["UtcOffset"].dump(), Json(GetParam().second).dump());
}

// POSIX zone strings count west as positive: "<+0545>-5:45" is five and three quarter hours east.
INSTANTIATE_TEST_SUITE_P(Zones, ZoneTest,
                         ::testing::Values(std::pair{"<+0545>-5:45", 5.7}, std::pair{"<+1245>-12:45", 12.7},
                                           std::pair{"UTC0", 0.0}, std::pair{"<-0330>3:30", -3.5}));

TEST(ReportEnvironment, LoadedLevelsListTheLoadedScenesByPosition) {
  // Has to run before the world below exists, since it checks that the list is empty and not null
  // without one.
  EXPECT_EQ(ToolkitJson::ToJsonValue(ReportEnvironmentMessage())["LoadedLevels"], Json::array()) << "no world";
  engine::World world;
  world.LoadScene("Arena", [](engine::World&) {});
  // A new snapshot is needed, because the one above was taken before the scene was loaded.
  const Json levels = ToolkitJson::ToJsonValue(ReportEnvironmentMessage())["LoadedLevels"];
  EXPECT_EQ(levels, Json::parse(R"([{"Name":"Arena","Index":0,"IsValid":true}])"));
}

TEST(ReportEnvironment, LocaleComesFromTheSystemLanguage) {
  engine::SystemInfo::SetSystemLanguageCode("de");
  EXPECT_EQ(ReportEnvironmentMessage().Locale, "German");
  // A code without a known language gives "Unknown" rather than an empty locale.
  engine::SystemInfo::SetSystemLanguageCode("xx");
  EXPECT_EQ(ReportEnvironmentMessage().Locale, "Unknown");
  // The code is static state that outlives this test, so it is set to English again for the tests
  // that follow.
  engine::SystemInfo::SetSystemLanguageCode("en");
}

}  // namespace
