// iOSReviewRequest: inert on Android and the desktop; a build for the iPhone store would
// ask the system's review prompt here.
#include "game/screens/iOSReviewRequest.h"

namespace VantorGames {

void iOSReviewRequest::Request() {}

}  // namespace VantorGames
