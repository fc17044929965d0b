// How a launch opens its window. The window (SDL, OpenGL, fonts, pictures and sound, and
// the libraries they bring) is a module of its own, lunder-window.so, which the lunder
// program loads only when it opens a window, so a headless game maps none of it. The
// module holds the front end and RunInWindow and takes everything else (engine, platform,
// app) from the program, so there is one copy of each. Tests and benchmarks link the window
// and run it directly (RunInWindow, app/WindowBackend.h).
#pragma once
#include <string>
#include <vector>

#include "app/MainLoop.h"
#include "frontend/Window.h"

namespace app {

// Opens a window on `world` and runs the loop over it: 0, or 1 when no window opened or
// the picture asked for could not be written.
using WindowRunner = int (*)(engine::World& world, const frontend::WindowOptions& options, FrameBoundary& boundary);

// The module's file and its one entry point, RunInWindow under a C name.
inline constexpr char kWindowModuleFile[] = "lunder-window.so";
inline constexpr char kWindowModuleEntry[] = "lunder_run_window";
using WindowModuleEntry = int (*)(engine::World* world, const frontend::WindowOptions* options,
                                  FrameBoundary* boundary);

// Where the program at `programPath` looks for the module, in order: beside it (a build
// tree), then where an install puts it (<prefix>/lib/lunder for <prefix>/bin/lunder).
std::vector<std::string> WindowModulePlaces(const std::string& programPath);

// The lunder program's runner: loads the module from the first of its places that holds
// one and runs the window through it. A module that is missing or cannot be loaded or used
// is logged as an error, and the run ends with 1, as when a window cannot open.
int RunWindowModule(engine::World& world, const frontend::WindowOptions& options, FrameBoundary& boundary);

}  // namespace app
