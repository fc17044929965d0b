// Fuzz target: a replay file as Decode reads it. The input is used twice: as a whole file,
// and as the payload behind a valid mark and format, compressed, so the payload's reader
// (counts, strings, frames, events) is reached, not only the zlib stage. Whatever it
// accepts must encode and decode to the same frames again.
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "game/general/CreditWallet.h"
#include "game/replay/Replay.h"

using namespace VantorGames::replay;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  lunder_fuzz::QuietLog();
  VantorGames::CreditWallet::Open(":memory:", "no-catalogue.json");
  return 0;
}

namespace {
std::vector<std::uint8_t> Framed(const uint8_t* data, size_t size) {
  uLongf packed = compressBound(static_cast<uLong>(size));
  std::vector<std::uint8_t> out(20 + packed);
  std::memcpy(out.data(), "LUNDRPLY\x01\x00\x00\x00", 12);
  for (int i = 0; i < 8; ++i) out[12 + i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(size) >> (8 * i));
  compress2(out.data() + 20, &packed, data, static_cast<uLong>(size), 1);
  out.resize(20 + packed);
  return out;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (const std::vector<std::uint8_t>& bytes : {std::vector<std::uint8_t>(data, data + size), Framed(data, size)}) {
    const Decoded d = Decode(bytes);
    FUZZ_CHECK(d.replay.has_value() != !d.error.empty(), "a replay or a reason, never both or neither");
    if (!d.replay) continue;
    FUZZ_CHECK(d.replay->frameTimes.size() == d.replay->inputs.size(), "one input a frame");
    const Decoded again = Decode(Encode(*d.replay));
    FUZZ_CHECK(again.replay.has_value(), "what was read is written readable");
    FUZZ_CHECK(again.replay->frameTimes.size() == d.replay->frameTimes.size(), "the same frames come back");
    for (std::size_t i = 0; i < d.replay->frameTimes.size(); ++i)
      FUZZ_CHECK(std::memcmp(&again.replay->frameTimes[i], &d.replay->frameTimes[i], sizeof(float)) == 0 &&
                     again.replay->inputs[i] == d.replay->inputs[i],
                 "frame for frame");
  }
  return 0;
}
