// SetCanvasSize: keeps one page of a window inside the screen's safe area, every frame, so
// a notch or a rotation never hides a control.
#pragma once
#include "engine/Component.h"
#include "engine/UI.h"

namespace VantorGames {

class SetCanvasSize : public engine::Component {
 public:
  engine::Ref<engine::RectTransform> PageContent;

  void Update() override;
};

}  // namespace VantorGames
