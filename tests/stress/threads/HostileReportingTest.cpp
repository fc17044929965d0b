// Hostile servers against the reporting service, in-process: it never reads a reply, so no
// server behaviour may stop it posting (only an unusable address does, for the run).
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "HostileServer.h"
#include "engine/Debug.h"
#include "engine/World.h"
#include "ostrel/json/ToolkitJson.h"
#include "ostrel/reporting/ReportingService.h"
#include "ostrel/setup/ToolkitLibrarySettings.h"
#include "platform/Http.h"
#include "support/LogCapture.h"

namespace {

using namespace lunder_stress;
using Ostrel::ToolkitLibrary::ReportingService;
using Ostrel::ToolkitLibrary::ToolkitLibrarySettings;
using json = Ostrel::ToolkitLibrary::Json;

constexpr const char* kReportPath = "/reporter/reportError";
constexpr const char* kApiKey = "stress-hostile-key";

// The fixture puts back process-wide state (quiet logging, HTTP, toolkit settings), so that one
// mode's run leaves nothing behind for the next.
class HostileReporting : public ::testing::TestWithParam<HostileMode> {
 protected:
  void SetUp() override { engine::Debug::SetQuiet(true); }
  void TearDown() override {
    platform::Http::Shutdown();  // hung requests end here, not at their deadline
    Ostrel::ToolkitLibrary::detail::ToolkitSettingsTestAccess::Reset();
    engine::Debug::SetQuiet(false);
  }
};

}  // namespace

// The index in each message keeps the three errors distinct, so none can be dropped as a duplicate
// of an earlier one.
TEST_P(HostileReporting, EveryDistinctErrorIsStillPosted) {
  HostileServer server(GetParam());
  auto world = std::make_unique<engine::World>();
  json s = {{"_applicationSettings", {{"_apiKey", kApiKey}}},
            {"_reportingSettings", {{"_isEnabled", true}, {"_serverURL", server.Url(kReportPath)}}}};
  ToolkitLibrarySettings::SetSettings(ToolkitLibrarySettings::LoadFromJson(s.dump()));
  ReportingService::Instance()->Initialise();
  // Capture begins after the set-up, so log entries from the set-up itself are not counted below.
  lunder_test::LogCapture logs;

  for (int i = 0; i < 3; ++i) {
    engine::Debug::LogError("hostile " + std::string(HostileModeName(GetParam())) + " error " + std::to_string(i));
    // The count is cumulative: error 1 waits for 2 requests in total. Waiting inside the loop
    // means later errors are logged after the server has had a request to misbehave on, which a
    // burst of three would not ensure.
    EXPECT_TRUE(server.WaitForRequests(kReportPath, static_cast<std::size_t>(i + 1), std::chrono::seconds(10)))
        << "report " << i << " never arrived";
  }
  logs.Stop();
  // An exact count also catches a report sent twice, for instance by a retry.
  EXPECT_EQ(server.RequestsTo(kReportPath), 3u);
  const auto exceptions = logs.Messages(engine::LogType::Exception);
  // The message is streamed only on failure, so front() is not reached when the list is empty.
  EXPECT_TRUE(exceptions.empty()) << exceptions.front();
  world.reset();
}

// The generator's names become part of the test names, so they must be unique and hold only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Modes, HostileReporting,
                         ::testing::Values(HostileMode::Silent, HostileMode::Drip, HostileMode::Huge,
                                           HostileMode::NotJson, HostileMode::WrongKinds, HostileMode::ServerError,
                                           HostileMode::Reset, HostileMode::CloseMidBody),
                         [](const auto& info) { return std::string(HostileModeName(info.param)); });
