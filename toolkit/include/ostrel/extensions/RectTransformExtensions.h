/// \file
/// Layout-rectangle helpers: set one edge's offset and keep the other coordinate of that
/// offset pair (right and top are measured inwards, hence the sign).
#pragma once
#include "engine/UI.h"

namespace Ostrel::ToolkitLibrary::RectTransformExtensions {

///@{
/// Sets one edge's inset from its anchors, leaving the other three.
inline void SetLeft(engine::RectTransform& rt, float left) { rt.SetOffsetMin({left, rt.offsetMin().y}); }
inline void SetBottom(engine::RectTransform& rt, float bottom) { rt.SetOffsetMin({rt.offsetMin().x, bottom}); }
inline void SetRight(engine::RectTransform& rt, float right) { rt.SetOffsetMax({-right, rt.offsetMax().y}); }
inline void SetTop(engine::RectTransform& rt, float top) { rt.SetOffsetMax({rt.offsetMax().x, -top}); }
///@}

}  // namespace Ostrel::ToolkitLibrary::RectTransformExtensions
