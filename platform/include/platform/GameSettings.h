// The game's deployment values (store page address and the like) from assets/game.json,
// so a build for another store changes a file, not the code.
#pragma once
#include <string>
#include <string_view>

namespace platform {

struct GameSettings {
  // The value under key (texts as they are, other JSON values as JSON text), or fallback.
  // The first use reads <streamingAssetsPath>/game.json (or assets/game.json).
  static std::string Get(std::string_view key, std::string_view fallback = "");
  // Reads another file instead; false (and no values) when it is missing or malformed.
  static bool Load(const std::string& path);
};

}  // namespace platform
