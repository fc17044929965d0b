// The platform's desktop backends, wired to the window: real sound, and the share sheet's
// clipboard, screenshot and notices. They are the window's to lend: the platform's core
// holds no SDL code.
#include "window/DesktopServices.h"

#include "platform/SdlBackends.h"
#include "platform/Share.h"
#include "platform/SoundDevice.h"

namespace frontend {

void InstallDesktopServices(std::function<bool(const std::string&)> screenshot,
                            std::function<void(const std::string&)> notify) {
  platform::SoundDevice::Open(platform::CreateSdlMixerOutput);
  // The clipboard is SDL video's, which is up for as long as these are lent.
  platform::Share::SetClipboard(platform::CopyToSdlClipboard);
  platform::Share::SetScreenshotProvider(std::move(screenshot));
  platform::Share::SetNotifier(std::move(notify));
}

void RemoveDesktopServices() {
  platform::Share::SetClipboard(nullptr);
  platform::Share::SetScreenshotProvider(nullptr);
  platform::Share::SetNotifier(nullptr);
  // Closes the sound device while SDL is still up; later sounds play on the virtual mixer.
  platform::SoundDevice::Close();
}

std::string PicturesFolder() { return platform::Share::PicturesFolder(); }

}  // namespace frontend
