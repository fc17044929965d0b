// The window's own remembered state (size and full-screen mode) in a small text file in the
// data folder, and the choice of the size a window opens at.
#pragma once
#include <optional>
#include <string>

#include "frontend/Window.h"

namespace frontend {

struct WindowSettings {
  int width = 0;   // window size in screen points, windowed mode
  int height = 0;
  bool fullscreen = false;
};

// "<data folder>/window.cfg".
std::string DefaultWindowSettingsPath();
// nullopt when the file is missing; unknown lines and broken values are skipped, so a
// damaged file never keeps the window from opening.
std::optional<WindowSettings> LoadWindowSettings(const std::string& path);
// Written through a temporary file and a rename, so a crash mid-write keeps the old file.
bool SaveWindowSettings(const std::string& path, const WindowSettings& settings);

// The size and mode to open with: --size (exactly) and --fullscreen first, then what was
// remembered, else a portrait window (9:16) that fits the display's usable area. A
// remembered size that no longer fits shrinks to that area; nothing is below a minimum.
WindowSettings ChooseInitialWindow(const WindowOptions& options, const std::optional<WindowSettings>& remembered,
                                   int usableWidth, int usableHeight);

inline constexpr int kMinWindowWidth = 240;
inline constexpr int kMinWindowHeight = 240;

}  // namespace frontend
