// GameSceneFixture: the real game scene in a fresh world, stepped in fixed 1/60 s frames
// with scripted input, with the trace captured and every stored state in a temporary folder.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>
#include <nlohmann/json.hpp>
#include "support/TraceCapture.h"
#include "engine/Engine.h"
#include "engine/Physics.h"
#include "engine/UI.h"
#include "ostrel/ToolkitManager.h"
#include "ostrel/ads/Advertising.h"
#include "platform/AdMediationStandIn.h"
#include "game/general/AudioCues.h"
#include "platform/ConsentStandIn.h"
#include "game/general/CreditWallet.h"
#include "platform/PlayerPrefs.h"
#include "platform/RunStore.h"
#include "platform/Random.h"
#include "game/run/Dropper.h"
#include "game/run/GameManager.h"
#include "game/run/PlayerLunder.h"
#include "game/run/TutorialManager.h"
#include "game/run/lunderGate.h"
#include "game/scene/GameEntry.h"

namespace VantorGames::testing {

using Json = nlohmann::ordered_json;

class GameSceneFixture : public ::testing::Test {
 protected:
  static constexpr float kFrame = 1.f / 60.f;

  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("lunder-game-run-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    engine::Application::SetPersistentDataPath(dir_.string());
    engine::Application::SetStreamingAssetsPath(LUNDER_ASSET_DIR);
    platform::PlayerPrefs::SetStore(std::make_unique<platform::MemoryPreferenceStore>());
    CreditWallet::Open((dir_ / "wallet.sqlite").string(), std::string(LUNDER_ASSET_DIR) + "/products.json");
    platform::Runs::Set(platform::RunStore::InMemory());
    platform::Random::Seed(1);
    AudioCues::Reset();
    Ostrel::ToolkitLibrary::detail::AdvertisingTestAccess::Reset();
    platform::AdMediationStandInOptions ads;
    ads.autoClose = true;
    platform::InstallAdMediationStandIn(ads);
    platform::ConsentStandInOptions consent;
    consent.mode = platform::ConsentMode::NotRequired;
    consent.dataDir = dir_.string();
    platform::InstallConsentStandIn(consent);
    engine::Time::SetTimeScale(1);
    trace_.emplace();
    world_ = std::make_unique<engine::World>();
    world_->MakeCurrent();
    engine::Screen::SetSize(1080, 1920);
    Ostrel::ToolkitLibrary::Runtime::Core::ToolkitManager::RunBeforeSceneLoad();
    BeforeScene();
    RegisterGameResources();
    world_->LoadScene("game", BuildGameScene);
  }

  void TearDown() override {
    if (trace_) trace_->Stop();
    engine::InputFeed::SetButton("Fire1", false);
    world_.reset();
    engine::Time::SetTimeScale(1);
    CreditWallet::Close();
    platform::PlayerPrefs::SetStore(std::make_unique<platform::MemoryPreferenceStore>());
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  // Stored state a test wants in place before the scene starts.
  virtual void BeforeScene() {}

  GameManager& gm() { return *GameManager::Instance(); }
  engine::World& world() { return *world_; }

  void Frame() {
    // A start-up web request is outside work; give it real time rather than spinning.
    if (world_->ExternalWaitsPending() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    world_->Step(kFrame);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  // Runs frames until the condition holds; false after `seconds` of unscaled frames.
  bool RunUntil(const std::function<bool()>& done, float seconds = 30) {
    const int limit = static_cast<int>(seconds / kFrame);
    for (int i = 0; i < limit; ++i) {
      if (done()) return true;
      Frame();
    }
    return done();
  }
  void Tap() {
    engine::InputFeed::SetButton("Fire1", true);
    Frame();
    engine::InputFeed::SetButton("Fire1", false);
  }

  bool WindowOpen(const std::string& name) {
    for (engine::Canvas* c : world_->FindObjectsOfType<engine::Canvas>())
      if (c->traceAsWindow() && c->isOpen() && c->gameObject().name == name) return true;
    return false;
  }
  // From launch to the main menu, with the start-up routine and the intro done.
  void ReachMenu() {
    ASSERT_TRUE(RunUntil([this] { return WindowOpen("MainMenu"); }, 30)) << "the main menu never opened";
  }
  void StartRun() {
    ReachMenu();
    std::string error;
    ASSERT_TRUE(RunUntil([&] { return engine::UI::ClickByName("Start_OnClick", &error); }, 5)) << error;
    Frame();
  }
  // A passage of the gate as the runner makes it: the runner is put into the gate's volume.
  void PassGate() {
    engine::Transform& runner = gm().player->transform();
    engine::Vector3 p = runner.position();
    const int before = gm().loops;
    runner.SetPosition({p.x, p.y, gm().lunderGateObj->transform().position().z});
    ASSERT_TRUE(RunUntil([&] { return gm().loops == before + 1; }, 2)) << "the gate did not count the passage";
    // Let a physics step see the runner out of the gate again, so the next passage enters anew.
    Frames(2);
  }

  std::vector<Json> Events(const std::string& kind) { return trace_->Events(kind); }
  // Values a named text took, in order.
  std::vector<std::string> Texts(const std::string& object) {
    std::vector<std::string> out;
    for (const Json& e : Events("text"))
      if (e["object"] == object) out.push_back(e["value"].get<std::string>());
    return out;
  }
  int Cues(const std::string& name) {
    int n = 0;
    for (const Json& e : Events("cue"))
      if (e["name"] == name) ++n;
    return n;
  }
  void ClearTrace() { trace_->Clear(); }

  std::filesystem::path dir_;
  std::unique_ptr<engine::World> world_;
  std::optional<lunder_test::TraceCapture> trace_;
};

}  // namespace VantorGames::testing
