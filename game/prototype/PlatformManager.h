// PlatformManager: the prototype's endless track. It keeps a fixed number of randomly sized
// pieces alive and moves the one furthest behind the runner to the front.
#pragma once
#include <cstdint>
#include <deque>
#include <vector>
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/Resources.h"

class PlatformManager : public engine::Component {
 public:
  engine::Template StartPieceTemplate;      // the first piece, under the runner at start
  std::vector<engine::Template> Segments;   // piece templates; each root carries a Segment
  std::int32_t NumberOfObjects = 1;         // pieces kept alive
  float RecycleOffset = 0;                  // how far behind a piece the runner gets before it moves
  engine::Vector3 StartPosition{};
  engine::Vector3 MinGap{}, MaxGap{};
  engine::Vector3 _nextPosition{};          // where the next piece begins
  std::deque<engine::Ref<engine::GameObject>> _objectQueue;  // oldest first
  engine::Ref<engine::GameObject> _startPiece;

  void Start() override;
  void Update() override;

  // Moves the oldest piece to the front as a fresh copy of a random template.
  void Recycle();

 private:
  // Advances _nextPosition past a piece of the given length, by a random gap.
  void AdvanceBy(float pieceLength);
};
