// PlatformManager: lays the start piece and a queue of pieces ahead of the runner, then
// moves the oldest piece to the front whenever the runner is far enough past it.
#include "game/prototype/PlatformManager.h"
#include "engine/World.h"
#include "platform/Random.h"
#include "game/prototype/Player.h"
#include "game/prototype/Segment.h"

using engine::GameObject;
using engine::Vector3;
using platform::Random;

namespace {
// Where the placeholder pieces wait until the first recycling replaces them.
constexpr Vector3 kParked{0, 0, -100};
}  // namespace

void PlatformManager::Start() {
  engine::World& w = gameObject().world();
  _nextPosition = StartPosition;
  _objectQueue.clear();

  GameObject* start = w.Instantiate(StartPieceTemplate);
  const float startLength = start->transform().localScale().z;
  start->transform().SetPosition(StartPosition + Vector3{0, 0, startLength * 0.5f});
  _startPiece = start;
  AdvanceBy(startLength);

  for (std::int32_t i = 0; i < NumberOfObjects; ++i) {
    GameObject* parked = w.Instantiate(StartPieceTemplate);
    parked->transform().SetPosition(kParked);
    _objectQueue.emplace_back(parked);
  }
  for (std::int32_t i = 0; i < NumberOfObjects; ++i) Recycle();
}

void PlatformManager::AdvanceBy(float pieceLength) {
  // Drawn in this order (x, y, z) so a seeded run lays the same track.
  _nextPosition.x += Random::Range(MinGap.x, MaxGap.x);
  _nextPosition.y += Random::Range(MinGap.y, MaxGap.y);
  _nextPosition.z += pieceLength + Random::Range(MinGap.z, MaxGap.z);
}

void PlatformManager::Recycle() {
  if (Segments.empty() || _objectQueue.empty()) return;
  engine::World& w = gameObject().world();
  const engine::Template& pick = Segments[static_cast<std::size_t>(Random::Range(0, static_cast<int>(Segments.size())))];

  if (GameObject* oldest = _objectQueue.front().get()) w.Destroy(oldest);
  _objectQueue.pop_front();

  GameObject* piece = w.Instantiate(pick);
  // Every piece template carries a Segment; one without keeps its own size and height.
  const Segment* segment = piece->GetComponent<Segment>();
  const Vector3 minSize = segment ? segment->MinSize : piece->transform().localScale();
  const Vector3 maxSize = segment ? segment->MaxSize : minSize;
  const Vector3 scale{Random::Range(minSize.x, maxSize.x), Random::Range(minSize.y, maxSize.y),
                      Random::Range(minSize.z, maxSize.z)};
  piece->transform().SetLocalScale(scale);
  piece->transform().SetPosition(
      {_nextPosition.x, _nextPosition.y + scale.y * 0.5f, _nextPosition.z + scale.z * 0.5f});
  _objectQueue.emplace_back(piece);

  AdvanceBy(scale.z);
  // Out of the band: back inside by a whole step, so the next pieces do not hug the edge.
  if (!segment) return;
  if (_nextPosition.y < segment->MinY)
    _nextPosition.y = segment->MinY + MaxGap.y;
  else if (_nextPosition.y > segment->MaxY)
    _nextPosition.y = segment->MaxY - MaxGap.y;
}

void PlatformManager::Update() {
  if (_startPiece && Player::distanceTravelled > _startPiece->transform().localPosition().z + RecycleOffset) {
    gameObject().world().Destroy(_startPiece.get());
    _startPiece.reset();
  }
  if (_objectQueue.empty()) return;
  GameObject* oldest = _objectQueue.front().get();
  if (!oldest || Player::distanceTravelled > oldest->transform().localPosition().z + RecycleOffset) Recycle();
}
