// The routine runner, the toolkit manager and the analytics wrapper on a real world.
#include <gtest/gtest.h>
#include "support/LogCapture.h"
#include "engine/Resources.h"
#include "engine/World.h"
#include "ostrel/ToolkitManager.h"
#include "ostrel/analytics/OTAnalytics.h"
#include "ostrel/routines/RoutineRunner.h"
#include "ostrel/setup/ToolkitLibrarySettings.h"
#include "platform/Analytics.h"

using namespace Ostrel::ToolkitLibrary;

namespace {

// Steps an engine world by hand and checks the routine runner, the toolkit manager and the
// analytics wrapper through counters, object lookups and captured logs. CountFrames is the probe:
// it bumps the caller's counter, then suspends until the next frame, so the counter tells how many
// steps ran, and it must outlive the routine. Time moves only when a test calls Frames. The
// manager tests clear the shared settings before and after themselves, while the analytics tests
// install a recording service and take it out again.
engine::Routine CountFrames(int* counter, int limit) {
  for (int i = 0; i < limit; ++i) {
    ++*counter;
    co_await engine::NextFrame{};
  }
}

class WorldTest : public ::testing::Test {
 protected:
  // A waiting routine resumes once per step, so Frames(3) adds three to a CountFrames counter that
  // has not reached its limit.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) world.Step(1.f / 60.f);
  }
  // Each test gets its own fixture object and so a new world, which keeps runners and managers
  // from leaking between tests.
  engine::World world;
};

using RoutineRunnerTest = WorldTest;

TEST_F(RoutineRunnerTest, TwoRoutinesRunTogetherAndStoppingOneLeavesTheOther) {
  world.LoadScene("game", nullptr);
  int a = 0, b = 0;
  engine::RoutineHandle ha = RoutineRunner::StartRoutine(CountFrames(&a, 100));
  engine::RoutineHandle hb = RoutineRunner::StartRoutine(CountFrames(&b, 100));
  ASSERT_TRUE(ha);
  ASSERT_TRUE(hb);
  EXPECT_EQ(a, 1);  // the first step runs at once
  EXPECT_EQ(b, 1);
  Frames(3);
  // One step at the start plus three frames gives 4.
  EXPECT_EQ(a, 4);
  EXPECT_EQ(b, 4);
  RoutineRunner::StopRoutine(ha);
  RoutineRunner::StopRoutine(engine::RoutineHandle{987654});  // not running there: ignored
  Frames(3);
  EXPECT_EQ(a, 4);
  // The stopped routine stays at 4 while the other goes on from 4 to 7.
  EXPECT_EQ(b, 7);
  // Both starts went through one shared runner component.
  EXPECT_EQ(world.FindObjectsOfType<RoutineRunner>().size(), 1u);
}

TEST_F(RoutineRunnerTest, StopRoutineLeavesRoutinesRunningElsewhereAlone) {
  struct Host : engine::Component {};
  Host* host = world.CreateGameObject("host")->AddComponent<Host>();
  int elsewhere = 0, here = 0;
  engine::RoutineHandle foreign = host->StartCoroutine(CountFrames(&elsewhere, 100));
  engine::RoutineHandle own = RoutineRunner::StartRoutine(CountFrames(&here, 2));
  ASSERT_TRUE(foreign);
  // The handle is valid but belongs to the host, so the runner must not touch it: the host's count
  // still reaches 1 + 3 = 4.
  RoutineRunner::StopRoutine(foreign);
  Frames(3);
  EXPECT_EQ(elsewhere, 4);
  // With a limit of 2 the routine counts at its start and on the first frame, then ends on the
  // second.
  EXPECT_EQ(here, 2);
  EXPECT_TRUE(own);
}

TEST_F(RoutineRunnerTest, RunnerIsHiddenAndItsRoutinesSurviveSceneChanges) {
  world.LoadScene("menu", nullptr);
  int count = 0;
  RoutineRunner::StartRoutine(CountFrames(&count, 100));
  RoutineRunner* runner = RoutineRunner::Instance();
  ASSERT_NE(runner, nullptr);
  EXPECT_EQ(runner->gameObject().name, "RoutineRunner");
  EXPECT_EQ(platform::ObjectFlags::GetHideFlags(runner->gameObject()), platform::HideFlags::HideAndDontSave);

  world.LoadScene("game", nullptr);
  Frames(2);
  EXPECT_EQ(RoutineRunner::Instance(), runner);
  // The count goes on across the scene change: 1 at the start plus 2 frames.
  EXPECT_EQ(count, 3);
  for (engine::GameObject* root : world.activeScene()->GetRootGameObjects()) EXPECT_NE(root, &runner->gameObject());
}

TEST_F(RoutineRunnerTest, NothingStartsOnceTheRunnerIsGone) {
  lunder_test::LogCapture logs;
  RoutineRunner* runner = RoutineRunner::Instance();
  world.Destroy(&runner->gameObject());
  // A step after Destroy lets the removal finish before the next start is tried.
  Frames(1);
  int count = 0;
  EXPECT_FALSE(RoutineRunner::StartRoutine(CountFrames(&count, 5)));
  // A refused routine does not even run the first step that a successful start runs at once.
  EXPECT_EQ(count, 0);
  EXPECT_EQ(logs.Messages(engine::LogType::Warning),
            std::vector<std::string>{"Ostrel.ToolkitLibrary.RoutineRunner instance is already destroyed."});
}

// --- Toolkit manager ----------------------------------------------------------------------

class ToolkitManagerTest : public WorldTest {
 protected:
  // The settings instance and the registered asset are shared by the whole process, so both must
  // go, or a later read would find an earlier test's settings.
  void SetUp() override {
    detail::ToolkitSettingsTestAccess::Reset();
    engine::Resources::Unregister(ToolkitLibrarySettings::DefaultSettingsAssetName);
  }
  void TearDown() override { SetUp(); }
};

TEST_F(ToolkitManagerTest, RunBeforeSceneLoadRegistersTheSettingsAndMakesOnePersistentManager) {
  ASSERT_TRUE(Runtime::Core::ToolkitManager::RunBeforeSceneLoad(std::string(LUNDER_ASSET_DIR) +
                                                               "/ToolkitLibrarySettings.json"));
  // A second load must not add another manager, which the count of one below checks.
  Runtime::Core::ToolkitManager::Load();
  world.LoadScene("game", nullptr);
  Frames(1);
  EXPECT_EQ(world.FindObjectsOfType<Runtime::Core::ToolkitManager>().size(), 1u);
  engine::GameObject* obj = world.Find("ToolkitManager");
  ASSERT_NE(obj, nullptr);
  // No owning scene means that the scene load above could not take the manager with it.
  EXPECT_EQ(obj->scene(), nullptr);
  EXPECT_TRUE(ToolkitLibrarySettings::Instance()->ApplicationSettings().ApiKey());
}

TEST_F(ToolkitManagerTest, ANamedSettingsFileThatCannotBeReadIsReported) {
  lunder_test::LogCapture logs;
  EXPECT_FALSE(Runtime::Core::ToolkitManager::RunBeforeSceneLoad(std::string("/nonexistent/settings.json")));
  EXPECT_NE(world.Find("ToolkitManager"), nullptr);  // the manager exists all the same
  // The failed read registered nothing, so asking for the settings still throws.
  EXPECT_THROW(ToolkitLibrarySettings::Instance(), platform::PluginNotConfiguredException);
}

// --- Analytics wrapper --------------------------------------------------------------------

class OTAnalyticsTest : public WorldTest {
 protected:
  // The fixture keeps a share of the service so that tests can steer it and read what it recorded.
  void SetUp() override {
    service = std::make_shared<platform::RecordingAnalytics>();
    platform::Analytics::SetService(service);
  }
  void TearDown() override { platform::Analytics::SetService(nullptr); }
  std::shared_ptr<platform::RecordingAnalytics> service;
};

TEST_F(OTAnalyticsTest, EmptyUserIdAndNoConsentLeaveCollectionOffQuietly) {
  lunder_test::LogCapture logs;
  OTAnalytics::Initialise(std::string(), false);
  Frames(2);
  // An empty id is not passed on: SetExternalUserId is absent from the calls.
  EXPECT_EQ(service->calls, std::vector<std::string>{"InitializeAsync"});
  EXPECT_FALSE(service->collecting);
  EXPECT_TRUE(logs.Entries().empty());
}

TEST_F(OTAnalyticsTest, CollectionStartsOnTheMainThreadOnceTheServiceIsUp) {
  // Holding the initialisation keeps it pending, so the test decides when it completes.
  service->HoldInitialisation(true);
  OTAnalytics::Initialise(std::string("player-7"), true);
  // The user id has to be set before the service initialises, hence the exact order.
  EXPECT_EQ(service->calls, (std::vector<std::string>{"SetExternalUserId", "InitializeAsync"}));
  EXPECT_EQ(service->externalUserId, "player-7");
  Frames(2);
  EXPECT_FALSE(service->collecting);
  service->CompletePendingInitialisation();
  EXPECT_FALSE(service->collecting);  // not on the completing thread
  // Completion only queues the start of collection; the next world step carries it out.
  Frames(1);
  EXPECT_TRUE(service->collecting);
}

TEST_F(OTAnalyticsTest, ConsentRefusalEndsSilentlyOtherFailuresAreLogged) {
  {
    lunder_test::LogCapture logs;
    service->FailStartWith(std::make_exception_ptr(platform::ConsentCheckException("no consent")));
    OTAnalytics::Initialise(std::nullopt, true);
    Frames(1);
    EXPECT_TRUE(logs.Entries().empty());
  }
  {
    lunder_test::LogCapture logs;
    // Clears the start failure set above, so that only the initialisation failure is left.
    service->FailStartWith(nullptr);
    service->FailInitialisationWith(std::make_exception_ptr(engine::Exception("service down")));
    // The failure must reach the log as an exception entry and not the caller.
    EXPECT_NO_THROW(OTAnalytics::Initialise(std::nullopt, true));
    Frames(1);
    auto exceptions = logs.Messages(engine::LogType::Exception);
    ASSERT_EQ(exceptions.size(), 1u);
    EXPECT_NE(exceptions[0].find("service down"), std::string::npos);
    EXPECT_FALSE(service->collecting);
  }
}

TEST_F(OTAnalyticsTest, LogScreenRecordsOneScreenNameParameter) {
  OTAnalytics::LogScreen("MainMenu");
  OTAnalytics::LogEvent("run", {{"loops", 12}, {"mode", "MaxScore"}});
  OTAnalytics::Flush();
  ASSERT_EQ(service->events.size(), 2u);
  EXPECT_EQ(service->events[0].name, "screen");
  // The whole object is compared, so an extra parameter would fail as well.
  EXPECT_EQ(service->events[0].parameters, (nlohmann::ordered_json{{"screenName", "MainMenu"}}));
  EXPECT_EQ(service->events[1].parameters["loops"], 12);
  EXPECT_EQ(service->flushes, 1);
}

}  // namespace
