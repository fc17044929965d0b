// Desktop sharing: the text to the clipboard the window lends while it is up, screenshots
// through the front end's provider into the pictures folder, and a record of every share.
#include "platform/Share.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "engine/Debug.h"
#include "engine/Device.h"
#include "engine/Trace.h"
#include "platform/Clock.h"

namespace platform {
namespace fs = std::filesystem;
namespace {

// Carries out a share with whatever handlers the program has registered, and works out where
// pictures belong. One ShareState, guarded by its mutex, holds the three handlers and the list of
// past shares. A ShareSheet gathers the text and the screenshot wish, and Show then tries the
// clipboard, takes the screenshot, builds one message, logs it, passes it to the notifier and
// records the result. Missing handlers are skipped, so a share is recorded even with none set.
struct ShareState {
  std::mutex mutex;
  std::function<bool(const std::string&)> provider;
  std::function<void(const std::string&)> notifier;
  std::function<bool(const std::string&)> clipboard;
  std::vector<ShareResult> recorded;
};

ShareState& state() {
  static ShareState s;
  return s;
}

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  // An unset variable reads as empty, since std::string must not be built from a null pointer.
  return v ? v : "";
}

// The XDG_PICTURES_DIR line of user-dirs.dirs: XDG_PICTURES_DIR="$HOME/Pictures".
std::string FromUserDirs(const std::string& home) {
  std::string config = Env("XDG_CONFIG_HOME");
  if (config.empty()) {
    if (home.empty()) return "";
    config = home + "/.config";
  }
  std::ifstream in(config + "/user-dirs.dirs");
  std::string line;
  while (std::getline(in, line)) {
    const std::string key = "XDG_PICTURES_DIR=";
    // Only a line that starts with the key counts, so one commented out with '#' is passed over.
    if (line.rfind(key, 0) != 0) continue;
    std::string value = line.substr(key.size());
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    // The file is read as plain text with no shell to expand it. With home "/home/u",
    // "$HOME/Pictures" becomes "/home/u/Pictures".
    if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
    return value;
  }
  return "";
}

// "Lunder-20240501-101500.png", with "-2", "-3"... when that name is taken.
std::string NewScreenshotPath(const std::string& folder) {
  std::string product;
  // Drops characters that could upset a file name, such as spaces and slashes: "My Game" becomes
  // "MyGame".
  for (char c : engine::Application::productName())
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') product += c;
  if (product.empty()) product = "screenshot";
  const CivilTime t = Clock::LocalNow();
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
  const std::string base = (fs::path(folder) / (product + "-" + stamp)).string();
  std::string path = base + ".png";
  std::error_code ec;
  // With the error code overload, a failed check counts as not existing and ends the loop instead
  // of throwing.
  for (int n = 2; fs::exists(path, ec); ++n) path = base + "-" + std::to_string(n) + ".png";
  return path;
}

}  // namespace

ShareSheet& ShareSheet::AddText(std::string text) {
  // A second call replaces the text rather than adding to it.
  text_ = std::move(text);
  return *this;
}

ShareSheet& ShareSheet::AddScreenshot() {
  // Only notes the wish; the picture is taken in Show.
  screenshot_ = true;
  return *this;
}

ShareResult ShareSheet::Show() {
  ShareState& s = state();
  std::function<bool(const std::string&)> provider;
  std::function<void(const std::string&)> notifier;
  std::function<bool(const std::string&)> clipboard;
  {
    // The handlers are copied under the lock and called without it, so one that calls back into
    // Share does not deadlock, and replacing a handler meanwhile does not affect this share.
    std::lock_guard lock(s.mutex);
    provider = s.provider;
    notifier = s.notifier;
    clipboard = s.clipboard;
  }
  engine::Trace::Emit("share", {{"text", text_}});

  ShareResult r;
  r.text = text_;
  if (clipboard) r.textCopied = clipboard(text_);

  std::string screenshotNote;
  if (screenshot_ && provider) {
    const std::string folder = Share::PicturesFolder();
    std::error_code ec;
    // A failure here does not throw; it shows up below, when no file appears.
    fs::create_directories(folder, ec);
    const std::string path = NewScreenshotPath(folder);
    // The file must exist as soon as the provider returns, so a provider that writes it later is
    // reported as failed.
    if (provider(path) && fs::exists(path, ec)) {
      r.screenshotPath = path;
      screenshotNote = "screenshot saved to " + path;
    } else {
      screenshotNote = "the screenshot could not be saved in " + folder;
    }
  }

  // This wording is for a share that reached neither clipboard nor screenshot provider. If only
  // the clipboard fails, the message carries the text itself, followed by the screenshot note.
  if (!r.textCopied && !r.screenshotPath && screenshotNote.empty()) {
    r.message = "Shared (recorded): " + text_;
  } else {
    r.message = r.textCopied ? "Share text copied to the clipboard" : "Share text: " + text_;
    if (!screenshotNote.empty()) r.message += "; " + screenshotNote;
  }
  engine::Debug::Log(r.message);
  // Runs before the result is recorded, so a notifier that calls Recorded does not find this share
  // yet.
  if (notifier) notifier(r.message);
  {
    std::lock_guard lock(s.mutex);
    s.recorded.push_back(r);
  }
  return r;
}

void Share::SetScreenshotProvider(std::function<bool(const std::string&)> provider) {
  ShareState& s = state();
  std::lock_guard lock(s.mutex);
  s.provider = std::move(provider);
}

void Share::SetClipboard(std::function<bool(const std::string&)> writer) {
  ShareState& s = state();
  std::lock_guard lock(s.mutex);
  s.clipboard = std::move(writer);
}

void Share::SetNotifier(std::function<void(const std::string&)> notifier) {
  ShareState& s = state();
  std::lock_guard lock(s.mutex);
  s.notifier = std::move(notifier);
}

// The first source with an answer wins: the environment, the user-dirs file, then the home folder.
// Without a home, the game's data folder is used, and failing that a relative "Pictures".
std::string Share::PicturesFolder() {
  if (std::string env = Env("XDG_PICTURES_DIR"); !env.empty()) return env;
  const std::string home = Env("HOME");
  if (std::string configured = FromUserDirs(home); !configured.empty()) return configured;
  if (!home.empty()) return home + "/Pictures";
  const std::string data = engine::Application::persistentDataPath();
  return data.empty() ? std::string("Pictures") : (fs::path(data) / "Pictures").string();
}

std::vector<ShareResult> Share::Recorded() {
  ShareState& s = state();
  std::lock_guard lock(s.mutex);
  // Returns a copy, so the caller can read it while other shares are being added.
  return s.recorded;
}

void Share::ClearRecorded() {
  ShareState& s = state();
  std::lock_guard lock(s.mutex);
  s.recorded.clear();
}

}  // namespace platform
