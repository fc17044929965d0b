// The app's seams and their defaults.
// Until the engine has a UI model, clicks and toggles find no control and say so.
#include "app/Hooks.h"

namespace app {

namespace {

UiHooks MakeDefaultUi() {
  return UiHooks{};
}

}  // namespace

UiHooks& Ui() {
  static UiHooks hooks = MakeDefaultUi();
  return hooks;
}

}  // namespace app
