// The one shared pseudo-random source of the process. Seeding it (--seed) makes every
// random choice of the game and the toolkit repeat exactly; unseeded it starts from entropy.
#pragma once
#include <cstdint>
#include <string>

namespace platform {

struct Random {
  static void Seed(std::uint64_t seed);
  static bool IsSeeded();
  static std::uint64_t SeedValue();  // the seed in use (drawn from entropy when not seeded)

  // Integer in [minInclusive, maxExclusive); returns minInclusive when the range is empty.
  static int Range(int minInclusive, int maxExclusive);
  // Float in [minInclusive, maxInclusive], both ends reachable; the ends may come in any order.
  static float Range(float minInclusive, float maxInclusive);
  // Float in [0, 1], both ends included.
  static float Value();
  static std::uint64_t NextU64();

  // The source's whole state as text, and back: a run replayed from the state it began in
  // draws what the run drew. SetState refuses (false, state unchanged) text that is no state.
  static std::string State();
  static bool SetState(const std::string& state);
};

}  // namespace platform
