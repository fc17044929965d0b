// floorBright: a restart-looped sweep down to y = -0.6 each second, with its buzz placed
// at the light.
#include "game/run/floorBright.h"
#include "engine/GameObject.h"
#include "engine/Tween.h"
#include "game/general/AudioCues.h"

namespace VantorGames {

void floorBright::StartFloor() {
  engine::Tweens::MoveLocalY(gameObject(), -0.6f, 1).SetLoopRestart(-1);
  AudioCues::Play("buzz", transform());
}

}  // namespace VantorGames
