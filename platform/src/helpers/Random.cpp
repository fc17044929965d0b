// The shared pseudo-random source: one 64-bit Mersenne Twister behind a lock, because the
// toolkit may draw from worker threads while the game draws on the main thread.
#include "platform/Random.h"

#include "RandomInternal.h"

#include <mutex>
#include <random>
#include <sstream>

namespace platform {
namespace {

struct Source {
  std::mutex mutex;
  std::mt19937_64 engine;
  std::uint64_t seed;
  bool seeded = false;
  std::uint64_t generation = 0;
  // Two 32-bit draws fill the upper and lower halves of the seed, so unseeded runs differ. seeded
  // stays false, which keeps Crypto::NewUuid on libuuid.
  Source() : seed((static_cast<std::uint64_t>(std::random_device{}()) << 32) ^ std::random_device{}()) {
    engine.seed(seed);
  }
};

Source& source() {
  static Source s;
  return s;
}

}  // namespace

void Random::Seed(std::uint64_t seed) {
  Source& s = source();
  std::lock_guard lock(s.mutex);
  s.seed = seed;
  s.seeded = true;
  // Counts even when the seed is the same as before, so calling Seed(5) twice restarts the
  // identifier stream twice.
  ++s.generation;
  s.engine.seed(seed);
}

std::uint64_t RandomSeedGeneration() {
  Source& s = source();
  std::lock_guard lock(s.mutex);
  return s.generation;
}

bool Random::IsSeeded() {
  Source& s = source();
  std::lock_guard lock(s.mutex);
  return s.seeded;
}

std::uint64_t Random::SeedValue() {
  Source& s = source();
  std::lock_guard lock(s.mutex);
  return s.seed;
}

std::uint64_t Random::NextU64() {
  Source& s = source();
  std::lock_guard lock(s.mutex);
  return s.engine();
}

std::string Random::State() {
  Source& s = source();
  std::lock_guard lock(s.mutex);
  std::ostringstream out;
  out << s.engine;
  return out.str();
}

// Reads into a local engine first, so malformed text or trailing characters other than white space
// return false with the shared engine unchanged. The seed and generation are left alone, so the
// identifier stream does not move.
bool Random::SetState(const std::string& state) {
  std::istringstream in(state);
  std::mt19937_64 restored;
  in >> restored;
  if (in.fail()) return false;
  in >> std::ws;
  if (!in.eof()) return false;
  Source& s = source();
  std::lock_guard lock(s.mutex);
  s.engine = restored;
  return true;
}

int Random::Range(int minInclusive, int maxExclusive) {
  // An empty or reversed range returns its lower bound without drawing, so it does not advance the
  // sequence.
  if (maxExclusive <= minInclusive) return minInclusive;
  // Width in 64 bits: INT_MIN..INT_MAX does not fit an int.
  const std::uint64_t width = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - minInclusive);
  Source& s = source();
  std::lock_guard lock(s.mutex);
  // The lock is held across the pick because the distribution may draw more than once. Range(-2,
  // 3) has width 5, picks 0 to 4 and returns -2 to 2.
  std::uniform_int_distribution<std::uint64_t> pick(0, width - 1);
  return static_cast<int>(static_cast<std::int64_t>(minInclusive) + static_cast<std::int64_t>(pick(s.engine)));
}

float Random::Value() {
  // 24 random bits over 2^24 - 1 steps reaches both 0 and 1 exactly.
  const std::uint64_t bits = NextU64() >> 40;
  return static_cast<float>(static_cast<double>(bits) / static_cast<double>((1u << 24) - 1));
}

// Takes one draw even when both bounds are equal, unlike the integer version. From 2 to 6 with t =
// 0.25 it gives 3.
float Random::Range(float minInclusive, float maxInclusive) {
  const float t = Value();
  return minInclusive + (maxInclusive - minInclusive) * t;
}

}  // namespace platform
