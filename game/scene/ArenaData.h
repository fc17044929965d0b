// ArenaData: the numbers of the arena — track length, gate and trigger places, the palette
// and the two block layouts. Chosen so that every block can be cleared (see docs/ARCHITECTURE.md).
#pragma once
#include <array>
#include <vector>
#include "engine/Math.h"

namespace VantorGames::scene {

// The track runs along +z at x = kTrackX; its surface is at y = 0.
inline constexpr float kTrackX = 1.3f;
inline constexpr float kTrackWidth = 3.2f;
inline constexpr float kTrackStart = -8;   // a little track behind the lap start (z = 0)
inline constexpr float kGateZ = 160;       // the loop gate's trigger
inline constexpr float kTutorialZ = 6;     // the tutorial trigger, before every block

// The runner's body: a box standing on the track.
inline constexpr engine::Vector3 kRunnerSize{0.6f, 1.8f, 0.6f};

// A block: its body's size; its deadly volume is a little inside it, clear of the track.
inline constexpr engine::Vector3 kBlockSize{1.8f, 0.9f, 1.2f};
inline constexpr engine::Vector3 kKillSize{1.7f, 0.82f, 1.1f};

// Arena colours, every one bright against the dark arena.
inline const std::vector<engine::Color>& GlowColours() {
  static const std::vector<engine::Color> k = {
      {0.0f, 0.85f, 1.0f, 1},   // cyan
      {1.0f, 0.2f, 0.75f, 1},   // magenta
      {0.55f, 1.0f, 0.2f, 1},   // lime
      {1.0f, 0.6f, 0.1f, 1},    // amber
      {0.6f, 0.35f, 1.0f, 1},   // violet
      {1.0f, 0.25f, 0.25f, 1},  // red
      {0.2f, 1.0f, 0.7f, 1},    // mint
  };
  return k;
}

struct BlockPlace {
  float z;         // world z of the block's centre, on the track
  bool lightning;  // a lightning block (tagged "kill") rather than a plain one
};

// Blocks in drop order. Centres on the track lie at least 11.5 apart: a jump covers about
// 9.2 units at the runner's speed, so a runner that lands from one block has room to take
// off for the next.
inline const std::array<std::vector<BlockPlace>, 2>& BlockLayouts() {
  static const std::array<std::vector<BlockPlace>, 2> k = {{
      {{74, false}, {38, false}, {122, true}, {14, false}, {98, false}, {146, true},
       {50, false}, {86, true}, {26, false}, {134, false}, {62, true}, {110, false}},
      {{60, false}, {129, false}, {37, true}, {83, false}, {14, false}, {106, true},
       {48.5f, false}, {140.5f, true}, {25.5f, false}, {94.5f, false}, {71.5f, true},
       {117.5f, false}, {152, false}},
  }};
  return k;
}

}  // namespace VantorGames::scene
