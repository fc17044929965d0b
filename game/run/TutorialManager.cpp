// TutorialManager: shows a message at the tutorial trigger on the first two loops, slows
// the game while it is up, and stores the progress when the player dismisses it.
#include "game/run/TutorialManager.h"
#include "engine/GameObject.h"
#include "engine/Time.h"
#include "platform/Localisation.h"

using platform::Localisation;
#include "platform/PlayerPrefs.h"

namespace VantorGames {

void TutorialManager::Start() {
  Hide();
  tutorialInt = platform::PlayerPrefs::GetInt("Tutorial", 0);
}

void TutorialManager::Hide() {
  if (Background) Background->gameObject().SetActive(false);
  if (tutorialMessaage) tutorialMessaage->gameObject().SetActive(false);
}

bool TutorialManager::showing() const {
  return tutorialMessaage && tutorialMessaage->gameObject().activeInHierarchy();
}

void TutorialManager::tutorial() {
  tempTime = engine::Time::timeScale();
  const char* term = nullptr;
  std::int32_t required = 0;
  if (tutorialInt == 0) {
    term = "TapToJump";
    required = 1;
  } else if (tutorialInt == 1) {
    term = "DontTouch";
    required = 2;
  } else {
    if (tutorialMessaage) tutorialMessaage->SetText("");
    return;
  }
  if (loops != required) return;
  if (tutorialMessaage) tutorialMessaage->SetText(Localisation::ToUpper(Localisation::Get(term)));
  if (Background) Background->gameObject().SetActive(true);
  if (tutorialMessaage) tutorialMessaage->gameObject().SetActive(true);
  engine::Time::SetTimeScale(0.6f);
  _slowMotion = true;
  tutorialInt += 1;
}

void TutorialManager::tutGo() {
  Hide();
  if (tempTime > 0) engine::Time::SetTimeScale(tempTime);
  _slowMotion = false;
  platform::PlayerPrefs::SetInt("Tutorial", tutorialInt);
  platform::PlayerPrefs::Save();
}

void TutorialManager::tutClear() {
  Hide();
  // Every deadly contact clears the tutorial, also the ones after the crash has set the
  // speed to 1: only a slow motion of ours may be undone here, never the crash's speed.
  if (_slowMotion && tempTime > 0) engine::Time::SetTimeScale(tempTime);
  _slowMotion = false;
}

}  // namespace VantorGames
