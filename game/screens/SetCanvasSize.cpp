// SetCanvasSize: refits its page to the safe area each frame; the toolkit does the fitting
// so every game of the maker lays out notches the same way.
#include "game/screens/SetCanvasSize.h"
#include "ostrel/utilities/Utilities.h"

namespace VantorGames {

void SetCanvasSize::Update() {
  if (PageContent) Ostrel::ToolkitLibrary::Utilities::SetCanvasSize(PageContent.get());
}

}  // namespace VantorGames
