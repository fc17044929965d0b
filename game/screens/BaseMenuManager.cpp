// BaseMenuManager: out-of-line destructor, so the mark's type information lives in one
// object file and the screens' dynamic casts agree on it.
#include "game/screens/BaseMenuManager.h"

namespace VantorGames {

BaseMenuManager::~BaseMenuManager() = default;

}  // namespace VantorGames
