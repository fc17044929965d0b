// What the identifier stream needs to know of the shared random source: how many times it
// has been seeded, so a new seed restarts the identifiers as well.
#pragma once
#include <cstdint>

namespace platform {
std::uint64_t RandomSeedGeneration();  // 0 until the first Random::Seed
}
