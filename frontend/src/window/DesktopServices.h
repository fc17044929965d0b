// What the window lends the platform layer while it is open: real sound through SDL2_mixer,
// the clipboard, the screenshot behind the share sheet, and a toast for the share sheet's
// messages.
#pragma once
#include <functional>
#include <string>

namespace frontend {

void InstallDesktopServices(std::function<bool(const std::string& pngPath)> screenshot,
                            std::function<void(const std::string& message)> notify);
// Back to the headless defaults before the window (and its GL context) goes away.
void RemoveDesktopServices();
// Where F12 puts its pictures.
std::string PicturesFolder();

}  // namespace frontend
