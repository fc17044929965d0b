// The platform's SDL backends: real sound through SDL2_mixer and the desktop's clipboard.
// They live in a library of their own (lunder_platform_sdl), linked by the window and by
// their tests only, so the platform's core, and with it a headless game, never loads SDL.
// The window hands them to their seams while it is up (platform::SoundDevice::Open,
// platform::Share::SetClipboard).
#pragma once
#include <memory>
#include <string>

#include "platform/AudioOutput.h"

namespace platform {

// Opens the sound device through SDL2_mixer and renders the library into it. With no
// sound device it falls back to SDL's dummy driver, and failing that to a silent output
// that still keeps time on the wall clock; it never fails.
std::unique_ptr<AudioOutput> CreateSdlMixerOutput(const SoundLibrary& sounds);

// Puts the text on SDL's clipboard. False when SDL's video is not up (there is no
// clipboard to reach then) or SDL refuses it.
bool CopyToSdlClipboard(const std::string& text);

}  // namespace platform
