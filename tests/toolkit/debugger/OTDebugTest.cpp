// The toolkit logger's threshold: which calls reach the platform log at which level.
#include <gtest/gtest.h>
#include "support/LogCapture.h"
#include "ostrel/debugger/OTDebug.h"

using Ostrel::ToolkitLibrary::OTDebug;
using Level = OTDebug::LogLevel;

namespace {

// One table row sets the logger's threshold, sends one message of each kind and states which of
// the four should arrive. LogCapture collects what reaches the platform log, and the test compares
// the number of entries by type. The threshold is static and outlives a test, so the fixture puts
// it back to All; the last test sets no level and depends on that.
struct ThresholdCase {
  Level level;
  bool log, warning, error, exception;
};

class OTDebugThreshold : public ::testing::TestWithParam<ThresholdCase> {
 protected:
  // Runs after a failed row too. Without it the row for Off would silence the tests that follow.
  void TearDown() override { OTDebug::SetLogLevel(Level::All); }
};

TEST_P(OTDebugThreshold, WritesOnlyWhatTheThresholdAllows) {
  const auto& c = GetParam();
  lunder_test::LogCapture logs;
  OTDebug::SetLogLevel(c.level);
  OTDebug::Log("info text");
  OTDebug::LogWarning("warning text");
  OTDebug::LogError("error text");
  OTDebug::LogException(engine::Exception("exception text"));

  // Counting by type also catches a message sent under the wrong one: at All, a warning logged as
  // an error would give 0 warnings and 2 errors.
  EXPECT_EQ(logs.Messages(engine::LogType::Log).size(), c.log ? 1u : 0u);
  EXPECT_EQ(logs.Messages(engine::LogType::Warning).size(), c.warning ? 1u : 0u);
  EXPECT_EQ(logs.Messages(engine::LogType::Error).size(), c.error ? 1u : 0u);
  EXPECT_EQ(logs.Messages(engine::LogType::Exception).size(), c.exception ? 1u : 0u);
}

// Log passes at Debug but not at Info, and Info lets through the same as Warning. Exceptions rank
// with errors: both pass at Error and stop at Fatal.
INSTANTIATE_TEST_SUITE_P(Levels, OTDebugThreshold,
                         ::testing::Values(ThresholdCase{Level::All, true, true, true, true},
                                           ThresholdCase{Level::Debug, true, true, true, true},
                                           ThresholdCase{Level::Info, false, true, true, true},
                                           ThresholdCase{Level::Warning, false, true, true, true},
                                           ThresholdCase{Level::Error, false, false, true, true},
                                           ThresholdCase{Level::Fatal, false, false, false, false},
                                           ThresholdCase{Level::Off, false, false, false, false}));

TEST(OTDebug, ForwardsTextUnchangedAndLogsAnyValueByItsText) {
  lunder_test::LogCapture logs;
  OTDebug::Log("[Reporter] as given");
  OTDebug::LogWarning(42);
  // The number appears in its short form, 2.5, where std::to_string would give 2.500000.
  OTDebug::LogError(2.5);
  EXPECT_EQ(logs.Messages(engine::LogType::Log), std::vector<std::string>{"[Reporter] as given"});
  EXPECT_EQ(logs.Messages(engine::LogType::Warning), std::vector<std::string>{"42"});
  EXPECT_EQ(logs.Messages(engine::LogType::Error), std::vector<std::string>{"2.5"});
}

}  // namespace
