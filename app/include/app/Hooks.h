// The seam through which scripts press UI controls by name, filled from the engine's UI
// model when the build has one. Tests replace it to drive the script alone.
#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace app {

struct UiHooks {
  // Press the active, interactable button whose handler or object has that name.
  std::function<bool(std::string_view name, std::string* error)> click;
  // Set the active toggle whose handler or object has that name.
  std::function<bool(std::string_view name, bool on, std::string* error)> toggle;
};
// Filled from the engine's UI model; an emptied hook refuses.
UiHooks& Ui();

}  // namespace app
