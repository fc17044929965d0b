// flash: starts its endless ping-pong colour tween when first started.
// Transparent white keeps the element's hue while it fades.
#include "game/run/flash.h"
#include "engine/GameObject.h"
#include "engine/Tween.h"

namespace VantorGames {

void flash::Start() {
  if (Flash) engine::Tweens::Color(Flash->gameObject(), engine::Color(1, 1, 1, 0), speed).SetLoopPingPong(-1);
}

}  // namespace VantorGames
