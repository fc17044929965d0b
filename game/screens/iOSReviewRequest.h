// iOSReviewRequest: the store-review prompt hook the game-over screen calls on a new best.
// Only the iPhone store has such a prompt; on every platform this game ships on it is inert.
#pragma once

namespace VantorGames {

struct iOSReviewRequest {
  static void Request();
};

}  // namespace VantorGames
