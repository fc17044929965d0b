// The persistent scene object the desktop ad and consent stand-ins live on: it delivers
// their notifications on the main thread a frame later and runs their countdown routines.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "engine/Component.h"

namespace platform::ads {

class StandInHost final : public engine::Component {
 public:
  // The host of the current world, created (and kept across scene changes) on first use.
  static StandInHost& Get();

  // Runs `fn` on the main thread in the host's next update, never inside the call that
  // posts it: SDK callers expect their callbacks after the call returns.
  void Post(std::function<void()> fn);

  void Update() override;

 private:
  std::vector<std::function<void()>> pending_;
};

// --- Windows ---------------------------------------------------------------------------
// A stand-in window is an engine UI canvas named after the window; scripts click its
// buttons by handler name.

enum class WindowPlacement { FullScreen, Dialog, TopStrip, BottomStrip };

struct WindowButton {
  std::string handler;  // the stable name scripts click ("CloseAd_OnClick")
  std::string label;
  std::function<void()> onClick;
  bool interactable = true;
};

struct WindowText {
  std::string object;  // the text's object name
  std::string value;
  int lines = 1;       // the height it is given, in lines (a paragraph wraps into them)
};

struct WindowSpec {
  std::string name;  // the canvas name ("Advertisement", "Consent", ...)
  WindowPlacement placement = WindowPlacement::FullScreen;
  std::vector<WindowText> texts;
  std::vector<WindowButton> buttons;
};

class StandInWindow {
 public:
  virtual ~StandInWindow() = default;
  virtual void SetText(const std::string& object, const std::string& value) = 0;
  virtual void SetInteractable(const std::string& handler, bool on) = 0;
  virtual void SetVisible(bool visible) = 0;
  virtual bool Visible() const = 0;
  // Destroys the canvas; further calls do nothing.
  virtual void Close() = 0;
  virtual bool Open() const = 0;
};

// Builds the canvas in the current world, under the host's persistent object.
std::unique_ptr<StandInWindow> OpenWindow(const WindowSpec& spec);

}  // namespace platform::ads
