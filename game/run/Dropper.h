// Dropper: the run's obstacles. Two prepared layouts hang above the track; each run picks
// one, and every loop brings its next block down, as a falling plain block or a lightning strike.
#pragma once
#include <cstdint>
#include <map>
#include <vector>
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Routine.h"

namespace VantorGames {

class Dropper : public engine::Component {
 public:
  using Blocks_t = std::vector<engine::Ref<engine::GameObject>>;

  Blocks_t Blocks;              // layout 0, in drop order
  Blocks_t Blocks1;             // layout 1, in drop order
  Blocks_t BlocksObjs;          // container of each layout
  std::vector<float> positions; // resting height of each block of the current layout
  bool debugNoDrop = false;     // development switch: no block moves
  Blocks_t _curBlock;           // the blocks of the current layout
  engine::Ref<engine::GameObject> blockBlur;  // trail of a falling plain block
  engine::Ref<engine::GameObject> tutorial;   // hint marker riding on the first blocks

  // Where the containers wait above the track.
  static constexpr engine::Vector3 kContainerPosition{1.3f, 9, 8.5f};
  // How far a block comes down onto the track.
  static constexpr float kDropDistance = 11;
  static constexpr float kBlurScale = 0.629534f;

  void InitiateBlocks();
  void dropBlock(int block);
  void Drop(int loopNum) { dropBlock(loopNum); }
  void shake();
  void resetBlur();

  // The layout the current run uses: 0, 1, or -1 before the first choice.
  int currentLayout() const { return _layout; }

 private:
  engine::Routine LightningStrike(engine::Ref<engine::GameObject> block);

  int _layout = -1;
  // A strike fades its block's glow (child 1) to nothing; its scene colour, by block, lets
  // the next run's drop of the same block glow again.
  std::map<std::uint64_t, engine::Color> _glowColours;
};

}  // namespace VantorGames
