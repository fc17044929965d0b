// Reading and writing window.cfg ("key=value" lines), and the opening size.
// Plain text on purpose: a player can fix or delete it by hand.
#include "frontend/WindowSettings.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/Device.h"
#include "engine/InputFile.h"

namespace frontend {

namespace {

std::optional<int> ParseInt(std::string_view text) {
  int v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return v;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

}  // namespace

std::string DefaultWindowSettingsPath() {
  const std::string dir = engine::Application::persistentDataPath();
  return (std::filesystem::path(dir.empty() ? "." : dir) / "window.cfg").string();
}

std::optional<WindowSettings> LoadWindowSettings(const std::string& path) {
  std::string text, why;
  if (!engine::ReadInputFile(path, text, why)) return std::nullopt;
  WindowSettings s;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::string_view l = Trim(line);
    if (l.empty() || l.front() == '#') continue;
    const auto eq = l.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view key = Trim(l.substr(0, eq)), value = Trim(l.substr(eq + 1));
    const auto n = ParseInt(value);
    if (!n) continue;
    if (key == "width" && *n > 0) s.width = *n;
    else if (key == "height" && *n > 0) s.height = *n;
    else if (key == "fullscreen") s.fullscreen = *n != 0;
  }
  return s;
}

bool SaveWindowSettings(const std::string& path, const WindowSettings& s) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path target(path);
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
  const fs::path temp = target.string() + ".tmp";
  {
    std::ofstream out(temp, std::ios::trunc);
    if (!out) return false;
    out << "# Lunder's window: size in screen points and full-screen mode (1 on).\n"
        << "width=" << s.width << "\nheight=" << s.height << "\nfullscreen=" << (s.fullscreen ? 1 : 0) << "\n";
    out.flush();
    if (!out) {
      fs::remove(temp, ec);
      return false;
    }
  }
  fs::rename(temp, target, ec);
  if (ec) {
    fs::remove(temp, ec);
    return false;
  }
  return true;
}

WindowSettings ChooseInitialWindow(const WindowOptions& options, const std::optional<WindowSettings>& remembered,
                                   int usableWidth, int usableHeight) {
  const int maxW = std::max(kMinWindowWidth, usableWidth), maxH = std::max(kMinWindowHeight, usableHeight);
  WindowSettings s;
  if (remembered) s = *remembered;
  if (options.fullscreen) s.fullscreen = true;
  if (options.width && options.height) {
    // Asked for on the command line: exactly that (tests and benchmarks rely on it).
    s.width = std::max(kMinWindowWidth, *options.width);
    s.height = std::max(kMinWindowHeight, *options.height);
    return s;
  }
  if (s.width <= 0 || s.height <= 0) {
    // Portrait, as the game is laid out for a phone held upright: 9:16 at most 90% of
    // the usable height.
    s.height = std::max(kMinWindowHeight, maxH * 9 / 10);
    s.width = s.height * 9 / 16;
  }
  // A remembered or asked-for size that no longer fits (another monitor) shrinks, keeping
  // its shape.
  if (s.width > maxW || s.height > maxH) {
    const double k = std::min(static_cast<double>(maxW) / s.width, static_cast<double>(maxH) / s.height);
    s.width = static_cast<int>(s.width * k);
    s.height = static_cast<int>(s.height * k);
  }
  s.width = std::max(kMinWindowWidth, s.width);
  s.height = std::max(kMinWindowHeight, s.height);
  return s;
}

}  // namespace frontend
