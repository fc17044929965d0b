// GameMode: how a run treats a death — offer a continue, or end the run at once.
// Scene data picks the starting mode; the end of a run puts it back to None.
#pragma once
#include <cstdint>

namespace VantorGames {

enum class GameMode : std::int32_t { None = 0, MaxScore = 1, CleanScore = 2 };

}  // namespace VantorGames
