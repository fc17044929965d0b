// BestManager: formats the localised "Best" line with the best loop count.
// The format text carries the number's place as {0}.
#include "game/run/BestManager.h"
#include <string>
#include "platform/Localisation.h"

using platform::Localisation;

namespace VantorGames {

void BestManager::SetBest(std::int32_t bestLoops) {
  if (bestText) bestText->SetText(Localisation::Format("Best", bestLoops));
}

}  // namespace VantorGames
