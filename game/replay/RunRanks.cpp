// Ordinals per language and the game-over rank line.
#include "game/replay/RunRanks.h"

#include "platform/Localisation.h"

namespace VantorGames::replay {

// Turns a run's rank into an ordinal and into the upper-case game-over line, with RankLine putting
// Ordinal's text into the localised format and languages other than de, fr and es getting English
// endings.
std::string Ordinal(int rank, const std::string& language) {
  const std::string n = std::to_string(rank);
  if (language == "de") return n + ".";
  if (language == "fr") return n + (rank == 1 ? "re" : "e");
  if (language == "es") return n + ".\xC2\xAA";
  // English: 1st 2nd 3rd, but 11th 12th 13th.
  const int tens = rank % 100, units = rank % 10;
  // 111 leaves 11 and becomes 111th, while 121 leaves 21 and goes on to its units, becoming 121st.
  if (tens >= 11 && tens <= 13) return n + "th";
  if (units == 1) return n + "st";
  if (units == 2) return n + "nd";
  if (units == 3) return n + "rd";
  return n + "th";
}

std::string RankLine(int rank) {
  if (rank <= 0) return {};
  const std::string line = rank == 1 ? platform::Localisation::Get("BestRun")
                                     : platform::Localisation::Format("RunRank", Ordinal(rank, platform::Localisation::Language()));
  return platform::Localisation::ToUpper(line);
}

}  // namespace VantorGames::replay
