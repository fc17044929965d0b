/// \file
/// A pause pair for scene components: freeze the game's clock and bring it back at the
/// speed it had. Both calls do nothing in the other state, so they may be repeated.
#pragma once

namespace engine { class Component; }

namespace Ostrel::ToolkitLibrary::PauseExtensions {

/// Remembers the global time scale, sets it to 0 and logs a warning; nothing when paused.
void PauseGame(const engine::Component& caller);
/// Restores the remembered time scale and logs a warning; nothing when not paused.
void ResumeGame(const engine::Component& caller);
/// PauseGame has run and ResumeGame not since.
bool IsPaused();
/// The time scale PauseGame set aside.
float RememberedTimeScale();

}  // namespace Ostrel::ToolkitLibrary::PauseExtensions
