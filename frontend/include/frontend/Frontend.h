// The window's entry point as the lunder executable calls it: the seam between the app and
// the SDL2 + OpenGL front end, so the app builds with or without a window.
#pragma once
#include "app/LaunchOptions.h"

namespace engine { class World; }

namespace frontend {

// Opens the window (options.fullscreen, options.width/height), then loops until the window
// is closed, engine::Application::isQuitting(), or hooks.beforeFrame() returns false:
// feed input, call hooks.beforeFrame(), step the world by the frame's real time, call
// hooks.afterFrame(thatTime), draw. options.screenshotAt/screenshotPath: write that frame
// as PNG and end. Returns the exit code (0 done, 1 the window could not be opened).
int RunWindowed(engine::World& world, const app::LaunchOptions& options, const app::FrameHooks& hooks);

}  // namespace frontend
