// The block dropper on the real scene: one block per loop until the layout is used up,
// blocks lifted back for a new run, and the hint marker on the first five drops only.
#include "GameSceneFixture.h"
#include "game/run/Dropper.h"

namespace VantorGames::testing {
namespace {

class DropperTest : public GameSceneFixture {
 protected:
  void BeforeScene() override { platform::PlayerPrefs::SetInt("Tutorial", 3); }
  Dropper& dropper() { return *gm().dropper; }
  // Blocks of the current layout resting on the track (a drop brings a block 11 units down).
  int BlocksDown() {
    int n = 0;
    for (auto& b : dropper()._curBlock)
      if (b->activeInHierarchy() && b->transform().position().y < 2) ++n;
    return n;
  }
  int DropCues() { return Cues("impact") + Cues("lightning"); }
};

TEST_F(DropperTest, OneBlockPerLoopUntilTheLayoutIsUsedUp) {
  StartRun();
  const int size = static_cast<int>(dropper()._curBlock.size());
  ASSERT_GE(size, 12);
  for (int pass = 1; pass <= size + 2; ++pass) {
    PassGate();
    Frames(20);  // a plain block lands in 0.2 s
    EXPECT_EQ(BlocksDown(), std::min(pass, size)) << "pass " << pass;
    EXPECT_EQ(DropCues(), std::min(pass, size)) << "pass " << pass;
  }
}

TEST_F(DropperTest, ANewRunLiftsEveryDroppedBlockBack) {
  StartRun();
  const Dropper::Blocks_t used = dropper()._curBlock;
  const std::vector<float> hung = dropper().positions;
  for (int pass = 0; pass < 6; ++pass) PassGate();
  Frames(20);
  ASSERT_EQ(BlocksDown(), 6);
  // Whichever layout the next runs get, the first run's blocks are back where they hung.
  for (int run = 0; run < 4; ++run) {
    gm().StartGame();
    for (std::size_t i = 0; i < used.size(); ++i)
      EXPECT_FLOAT_EQ(used[i]->transform().position().y, hung[i]) << "block " << i << ", run " << run;
    EXPECT_EQ(BlocksDown(), 0);
  }
}

TEST_F(DropperTest, HintMarkerRidesOnTheFirstFiveDropsSinceStartUp) {
  StartRun();
  engine::GameObject& marker = *dropper().tutorial;
  for (int drop = 1; drop <= 3; ++drop) {
    PassGate();
    EXPECT_TRUE(marker.activeSelf()) << "drop " << drop;
    EXPECT_EQ(marker.transform().parent(), &dropper()._curBlock[static_cast<std::size_t>(drop - 1)]->transform());
  }
  // The count carries over into the next run.
  gm().StartGame();
  for (int drop = 4; drop <= 7; ++drop) {
    PassGate();
    EXPECT_EQ(marker.activeSelf(), drop <= 5) << "drop " << drop;
  }
  EXPECT_EQ(gm().tutorialInt, 5);
}

TEST_F(DropperTest, WithDropsSwitchedOffTheChosenContainerStillShowsAndNothingFalls) {
  StartRun();
  dropper().debugNoDrop = true;
  gm().StartGame();
  const int k = dropper().currentLayout();
  EXPECT_TRUE(dropper().BlocksObjs[static_cast<std::size_t>(k)]->activeSelf());
  for (int pass = 0; pass < 3; ++pass) PassGate();
  Frames(20);
  EXPECT_EQ(BlocksDown(), 0);
  EXPECT_EQ(DropCues(), 0);
}

TEST_F(DropperTest, ALightningBlockGlowsAgainOnItsNextDrop) {
  StartRun();
  Dropper& d = dropper();
  const int layout = d.currentLayout();
  int index = -1;
  for (std::size_t i = 0; i < d._curBlock.size() && index < 0; ++i)
    if (d._curBlock[i]->CompareTag("kill")) index = static_cast<int>(i);
  ASSERT_GE(index, 0);
  engine::GameObject& block = *d._curBlock[static_cast<std::size_t>(index)];
  engine::GameObject& glow = block.transform().GetChild(1)->gameObject();
  const engine::Color sceneColour = glow.GetComponent<engine::Renderer>()->GetTweenColor();
  d.dropBlock(index);
  EXPECT_TRUE(glow.activeSelf());
  Frames(160);  // the strike, then the glow's 2 s fade
  EXPECT_FALSE(glow.activeSelf());
  EXPECT_EQ(Cues("lightning"), 1);
  for (int tries = 0; tries < 64; ++tries) {
    gm().StartGame();
    if (d.currentLayout() == layout) break;
  }
  ASSERT_EQ(d.currentLayout(), layout);
  d.dropBlock(index);
  EXPECT_TRUE(glow.activeSelf());
  EXPECT_EQ(glow.GetComponent<engine::Renderer>()->GetTweenColor(), sceneColour);
}

}  // namespace
}  // namespace VantorGames::testing
