// Addresses of the social pages: https, the site's host from the settings, the page path.
#include "ostrel/utilities/NativeUtilityInterfaceBase.h"
#include "engine/Debug.h"
#include "engine/Device.h"

namespace Ostrel::ToolkitLibrary::UtilitiesCore {

std::string NativeUtilityInterfaceBase::SocialAddress(const std::string& host, const std::string& path,
                                                      const char* site) {
  if (host.empty()) {
    engine::Debug::LogWarning(std::string("[Utilities] No web host for ") + site +
                              " in the toolkit settings; the page is not opened.");
    return {};
  }
  return "https://" + host + path;
}

void NativeUtilityInterfaceBase::OpenAddress(const std::string& url) {
  if (!url.empty()) engine::Application::OpenURL(url);
}

}  // namespace Ostrel::ToolkitLibrary::UtilitiesCore
