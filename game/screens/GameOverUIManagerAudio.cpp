// GameOverUIManager, continued: the game-over screen's audio window, sharing the run's
// result through the share sheet, and rating the game in its store.
#include "engine/Animation.h"
#include "engine/Device.h"
#include "game/general/AudioCues.h"
#include "platform/Localisation.h"
#include "platform/PlayerPrefs.h"
#include "platform/Share.h"
#include "game/run/Constants.h"
#include "game/run/GameManager.h"
#include "game/screens/GameOverUIManager.h"

namespace VantorGames {

namespace {
constexpr const char* kAudioClip = "audiocontrol";
constexpr float kOffVolume = 0.01f;  // off is nearly silent, never 0

void Flip(engine::GameObject* obj) {
  if (obj) obj->SetActive(!obj->activeSelf());
}
}  // namespace

void GameOverUIManager::AudioWindow() {
  AudioCues::Play("wobble_alert");
  if (GameManager* gm = GameManager::Instance())
    if (audioWindowObj)
      if (auto* img = audioWindowObj->gameObject().GetComponent<engine::Image>()) img->color = gm->glowCol;
  if (auto* anim = gameObject().GetComponent<engine::Animation>()) {
    anim->Stop(kAudioClip);
    anim->Play(kAudioClip, 1);
  }
}

void GameOverUIManager::CloseAudio() {
  AudioCues::Play("wobble_alert");
  // Every press slides out from the full length, also one while a closing is under way.
  if (auto* anim = gameObject().GetComponent<engine::Animation>()) {
    anim->Stop(kAudioClip);
    anim->Play(kAudioClip, -1);
  }
}

void GameOverUIManager::HideAudio() {
  Flip(audioWindowObj ? &audioWindowObj->gameObject() : nullptr);
  Flip(darken.get());
}

void GameOverUIManager::ToggleAudio(int source) {
  // Any value other than 1 reads as off, and a press turns it into a plain 1.
  const bool music = platform::PlayerPrefs::GetInt("music", 1) == 1;
  const bool sfx = platform::PlayerPrefs::GetInt("sfx", 1) == 1;
  if (source == 1) {
    const float volume = sfx ? kOffVolume : 1.f;
    AudioCues::SetCategoryVolume("sfx", volume);
    AudioCues::SetCategoryVolume("3D", volume);
    platform::PlayerPrefs::SetInt("sfx", sfx ? 0 : 1);
  } else if (source == 0) {
    AudioCues::SetCategoryVolume("music", music ? kOffVolume : 1.f);
    platform::PlayerPrefs::SetInt("music", music ? 0 : 1);
  }
  audioButtonControl();
  platform::PlayerPrefs::Save();
}

std::string GameOverUIManager::ShareText() const {
  return platform::Localisation::Format(_50Beat ? "ShareText_Finished" : "ShareText", _currentLoops,
                                        Constants::DownloadUrl());
}

void GameOverUIManager::Share_OnClick() { platform::ShareSheet().AddText(ShareText()).AddScreenshot().Show(); }

void GameOverUIManager::Rate_OnClick() { engine::Application::OpenURL(Constants::DownloadUrl()); }

}  // namespace VantorGames
