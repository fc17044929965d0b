// CompleteFixture: the screen fixture with what the options, leaderboard and game-over
// tests add — links recorded instead of opened, a restart of the application, and the
// volume and preference trace read back.
#pragma once
#include <string>
#include <vector>
#include "../screens/ScreenFixture.h"
#include "ostrel/ToolkitManager.h"

namespace VantorGames::testing {

class CompleteFixture : public ScreenFixture {
 protected:
  void SetUp() override {
    engine::Application::SetUrlOpener([](const std::string&) { return true; });
    ScreenFixture::SetUp();
  }
  void TearDown() override {
    ScreenFixture::TearDown();
    engine::Application::SetUrlOpener(nullptr);
  }

  // As the next launch would find things: the stored preferences and wallet, nothing else.
  void Restart() {
    world_.reset();
    AudioCues::Reset();
    engine::Time::SetTimeScale(1);
    world_ = std::make_unique<engine::World>();
    world_->MakeCurrent();
    engine::Screen::SetSize(1080, 1920);
    Ostrel::ToolkitLibrary::Runtime::Core::ToolkitManager::RunBeforeSceneLoad();
    world_->LoadScene("game", BuildGameScene);
  }

  std::vector<std::string> Links() {
    std::vector<std::string> out;
    for (const Json& e : Events("link")) out.push_back(e["url"].get<std::string>());
    return out;
  }
  // Preference writes of one key, in order.
  std::vector<Json> Prefs(const std::string& key) {
    std::vector<Json> out;
    for (const Json& e : Events("pref"))
      if (e["key"] == key) out.push_back(e["value"]);
    return out;
  }
  bool Shown(const engine::Ref<engine::GameObject>& obj) { return obj && obj->activeInHierarchy(); }
  template <class C>
  bool Shown(const engine::Ref<C>& c) {
    return c && c->gameObject().activeInHierarchy();
  }
};

}  // namespace VantorGames::testing
