// The platform's desktop backends, wired to the window when the build has the platform
// layer; without it the window still runs, silent, and pictures go to ~/Pictures.
#include "window/DesktopServices.h"

#include <cstdlib>

#ifdef LUNDER_FRONTEND_HAS_PLATFORM
#include "platform/Share.h"
#include "platform/SoundDevice.h"
#endif

namespace frontend {

void InstallDesktopServices(std::function<bool(const std::string&)> screenshot,
                            std::function<void(const std::string&)> notify) {
#ifdef LUNDER_FRONTEND_HAS_PLATFORM
  platform::SoundDevice::Open();
  platform::Share::SetScreenshotProvider(std::move(screenshot));
  platform::Share::SetNotifier(std::move(notify));
#else
  (void)screenshot;
  (void)notify;
#endif
}

void RemoveDesktopServices() {
#ifdef LUNDER_FRONTEND_HAS_PLATFORM
  platform::Share::SetScreenshotProvider(nullptr);
  platform::Share::SetNotifier(nullptr);
  // Closes the sound device while SDL is still up; later sounds play on the virtual mixer.
  platform::SoundDevice::Close();
#endif
}

std::string PicturesFolder() {
#ifdef LUNDER_FRONTEND_HAS_PLATFORM
  return platform::Share::PicturesFolder();
#else
  const char* home = std::getenv("HOME");
  return home && *home ? std::string(home) + "/Pictures" : std::string("Pictures");
#endif
}

}  // namespace frontend
