// Segment: the bounds a track piece template gives its copies — the range of their random
// size and the height band the track must stay in after them.
#pragma once
#include "engine/Component.h"
#include "engine/Math.h"

class Segment : public engine::Component {
 public:
  engine::Vector3 MinSize{1, 1, 1};
  engine::Vector3 MaxSize{1, 1, 1};
  float MinY = 0;
  float MaxY = 0;
};
