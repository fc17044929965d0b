// The app's seams and their defaults: scripts press controls through the engine's UI model.
// A hook stays replaceable so tests can drive the script without a scene.
#include "app/Hooks.h"

#include "engine/UI.h"

namespace app {

namespace {

UiHooks MakeDefaultUi() {
  UiHooks hooks;
  hooks.click = [](std::string_view name, std::string* error) { return engine::UI::ClickByName(name, error); };
  hooks.toggle = [](std::string_view name, bool on, std::string* error) {
    return engine::UI::SetToggleByName(name, on, error);
  };
  return hooks;
}

}  // namespace

UiHooks& Ui() {
  static UiHooks hooks = MakeDefaultUi();
  return hooks;
}

}  // namespace app
