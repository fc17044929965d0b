// The share sheet. On the desktop the text goes to the clipboard and a PNG of the current
// frame into the user's pictures folder, and the player is told where; headless (no
// clipboard, no screenshot provider) the share is only recorded. Links open through
// engine::Application::OpenURL.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct ShareResult {
  std::string text;
  bool textCopied = false;                   // on the clipboard
  std::optional<std::string> screenshotPath; // written PNG
  std::string message;                       // what the player is told
};

// Built like a native share sheet: add the parts, then show it.
class ShareSheet {
 public:
  ShareSheet& AddText(std::string text);
  ShareSheet& AddScreenshot();
  // Emits a "share" trace event with the text.
  ShareResult Show();

 private:
  std::string text_;
  bool screenshot_ = false;
};

struct Share {
  // The front end writes the current frame as a PNG to the path given; false on failure.
  static void SetScreenshotProvider(std::function<bool(const std::string& pngPath)> provider);
  // Puts the text on the desktop's clipboard; false when it cannot. The window lends its
  // own while it is up (null: no clipboard, the text is only shown and recorded).
  static void SetClipboard(std::function<bool(const std::string& text)> writer);
  // Shows the player the outcome (a toast in the window); the log always gets it too.
  static void SetNotifier(std::function<void(const std::string& message)> notifier);
  // XDG_PICTURES_DIR from the environment or the user's user-dirs.dirs, else ~/Pictures.
  static std::string PicturesFolder();
  // Every share so far, oldest first (what headless runs and tests look at).
  static std::vector<ShareResult> Recorded();
  static void ClearRecorded();
};

}  // namespace platform
