// The screen manager's own rules: the waits run in game time on the manager, requests are
// not merged, and clearing the menu-type screens with none alive is harmless.
#include "ScreenFixture.h"

namespace VantorGames::testing {
namespace {

class ScreenManagerTest : public ScreenFixture {};

TEST_F(ScreenManagerTest, NoWindowAppearsWhileTimeStandsStill) {
  StartRun();
  uiManager& ui = *uiManager::Instance();
  engine::Time::SetTimeScale(0);
  ui.ShowContinue(5, true);
  ui.GameOver(true);
  Frames(3 * 60);
  EXPECT_FALSE(WindowOpen("Continue"));
  EXPECT_FALSE(WindowOpen("GameOver"));
  engine::Time::SetTimeScale(1);
  EXPECT_TRUE(WaitWindow("GameOver", 0.2f));
  EXPECT_FALSE(WindowOpen("Continue"));
  EXPECT_TRUE(WaitWindow("Continue", 1));
}

TEST_F(ScreenManagerTest, ARequestOutlivesTheScreenThatMadeIt) {
  CrashWithLoops(1);
  ASSERT_TRUE(WaitWindow("Continue", 2));
  Click("Quit_OnClick");  // asks for the game over and destroys itself in the same step
  ASSERT_TRUE(WaitClosed("Continue", 0.1f));
  EXPECT_TRUE(WaitWindow("GameOver", 0.5f));
}

TEST_F(ScreenManagerTest, TwoGameOverRequestsMakeTwoScreensWithTheBestAsItWas) {
  ReachMenu();
  gm().bestLoops = 4;
  gm().loops = 6;
  uiManager::Instance()->GameOver(true);
  gm().bestLoops = 6;  // recorded after the request, as the controller does
  uiManager::Instance()->GameOver(false);
  ASSERT_TRUE(RunUntil([this] { return world().FindObjectsOfType<GameOverUIManager>().size() == 2; }, 1));
  std::vector<GameOverUIManager*> screens = world().FindObjectsOfType<GameOverUIManager>();
  EXPECT_EQ(screens[0]->_bestLoops, 4);
  EXPECT_EQ(screens[1]->_bestLoops, 6);
}

TEST_F(ScreenManagerTest, DestroyMenuClearsMenuTypeScreensOnly) {
  ReachMenu();
  Click("Start_OnClick");
  Frame();
  uiManager::Instance()->DestroyMenu();  // none alive: nothing happens
  Frame();
  EXPECT_TRUE(gm()._gamePlaying);
  gm().KillPlayer();
  ASSERT_TRUE(WaitWindow("Continue", 2));
  uiManager::Instance()->LaunchMainMenu(false);
  Frame();
  uiManager::Instance()->DestroyMenu();
  Frame();
  EXPECT_FALSE(WindowOpen("MainMenu"));
  EXPECT_TRUE(WindowOpen("Continue")) << "the continue screen is not a menu-type screen";
}

}  // namespace
}  // namespace VantorGames::testing
