// Constants: the download link comes from the deployment settings, so another store's
// build changes a file rather than the code.
#include "game/run/Constants.h"
#include "platform/GameSettings.h"

namespace VantorGames {

const std::string& Constants::DownloadUrl() {
  static const std::string url = platform::GameSettings::Get("DownloadUrl");
  return url;
}

}  // namespace VantorGames
