// Deployment values of the game, read once from a small JSON file beside the other assets.
#include "platform/GameSettings.h"

#include <filesystem>
#include <mutex>

#include <nlohmann/json.hpp>

#include "engine/Debug.h"
#include "engine/InputFile.h"
#include "engine/Device.h"

namespace platform {
namespace {

// Holds the settings object shared by the whole process, guarded by its mutex. Load fills it from
// a given path; otherwise the first Get loads game.json from the assets folder.
struct Settings {
  std::mutex mutex;
  bool loaded = false;
  nlohmann::json values = nlohmann::json::object();
};

Settings& settings() {
  static Settings s;
  return s;
}

// The caller must hold the mutex. Marking the settings loaded and emptying them first means a
// failed read is not retried by every Get and leaves no older values behind.
bool LoadLocked(Settings& s, const std::string& path) {
  s.loaded = true;
  s.values = nlohmann::json::object();
  std::string text, why;
  if (!engine::ReadInputFile(path, text, why)) {
    engine::Debug::LogWarning("Game settings not read from " + path + ": " + why);
    return false;
  }
  // With exceptions turned off, bad JSON comes back as a discarded value.
  nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    engine::Debug::LogWarning("Game settings at " + path + " are not a JSON object");
    return false;
  }
  s.values = std::move(doc);
  return true;
}

}  // namespace

bool GameSettings::Load(const std::string& path) {
  Settings& s = settings();
  std::lock_guard lock(s.mutex);
  return LoadLocked(s, path);
}

std::string GameSettings::Get(std::string_view key, std::string_view fallback) {
  Settings& s = settings();
  std::lock_guard lock(s.mutex);
  if (!s.loaded) {
    std::string assets = engine::Application::streamingAssetsPath();
    if (assets.empty()) assets = "assets";
    LoadLocked(s, (std::filesystem::path(assets) / "game.json").string());
  }
  auto it = s.values.find(std::string(key));
  if (it == s.values.end() || it->is_null()) return std::string(fallback);
  // Strings come back without quotes, other values as JSON text: 8080 gives "8080", true gives
  // "true".
  return it->is_string() ? it->get<std::string>() : it->dump();
}

}  // namespace platform
