// ShopMessage: re-tints its panel on every showing, since the arena colour changes between
// openings of the shop.
#include "game/screens/ShopMessage.h"
#include "game/run/GameManager.h"

namespace VantorGames {

void ShopMessage::OnEnable() {
  if (!Background) return;
  if (GameManager* gm = GameManager::Instance()) Background->color = gm->glowCol;
}

}  // namespace VantorGames
