// Constants: preference keys named in more than one place, and the game's download link.
// The link is a deployment value, read from the game's settings on first use.
#pragma once
#include <string>

namespace VantorGames {

struct Constants {
  static constexpr const char* ArmsPref = "ArmsPref";
  static constexpr const char* HandsPref = "HandsPref";
  static constexpr const char* BestCleanScorePref = "BestCleanScorePref";
  // The game's short public download link (share text, rate buttons).
  static const std::string& DownloadUrl();
};

}  // namespace VantorGames
