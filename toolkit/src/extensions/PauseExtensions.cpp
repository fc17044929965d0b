// The pause pair: one paused flag and the time scale to come back to, shared by every caller.
#include "ostrel/extensions/PauseExtensions.h"
#include "engine/Component.h"
#include "engine/Debug.h"
#include "engine/Time.h"

namespace Ostrel::ToolkitLibrary::PauseExtensions {

namespace {
bool _paused = false;
float _timeScale = 1.0f;
}  // namespace

void PauseGame(const engine::Component& caller) {
  if (_paused) return;
  engine::Debug::LogWarning("Game paused by " + caller.name());
  _paused = true;
  _timeScale = engine::Time::timeScale();
  engine::Time::SetTimeScale(0);
}

void ResumeGame(const engine::Component& caller) {
  if (!_paused) return;
  engine::Debug::LogWarning("Game resumed by " + caller.name());
  engine::Time::SetTimeScale(_timeScale);
  _paused = false;
}

bool IsPaused() { return _paused; }
float RememberedTimeScale() { return _timeScale; }

}  // namespace Ostrel::ToolkitLibrary::PauseExtensions
