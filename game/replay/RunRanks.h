// How a run's place among the kept runs is told: "3RD BEST RUN", "YOUR BEST RUN".
#pragma once
#include <string>

namespace VantorGames::replay {

// The rank as an ordinal in the language's own way: "3rd" (en), "3." (de), "3e" (fr), "3.ª" (es).
std::string Ordinal(int rank, const std::string& language);
// The game-over line for a rank (1 = best), upper case; empty for 0 (the run was not kept).
std::string RankLine(int rank);

}  // namespace VantorGames::replay
