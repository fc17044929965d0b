// The main menu's reveal cascade, hand pulse and buttons, and the credits shop's clip,
// closed callback, tint and advertisement reward, on the real scene.
#include <set>
#include "ScreenFixture.h"
#include "engine/Animation.h"
#include "game/screens/ShopMessage.h"

namespace VantorGames::testing {
namespace {

class MenuTest : public ScreenFixture {
 protected:
  MenuUIManager& Menu() { return *Screen<MenuUIManager>(); }
  std::vector<engine::GameObject*> Subtree(engine::GameObject& root) {
    std::vector<engine::GameObject*> out{&root};
    for (engine::Transform* child : root.transform().children()) {
      std::vector<engine::GameObject*> sub = Subtree(child->gameObject());
      out.insert(out.end(), sub.begin(), sub.end());
    }
    return out;
  }
};

TEST_F(MenuTest, TheCascadeRevealsEachShownPieceOnceAndLeavesTheRestAlone) {
  ReachMenu();
  engine::GameObject& root = Menu().gameObject();
  // The frame the menu was created: its first frame (the intro) has not run yet.
  std::vector<engine::GameObject*> all = Subtree(root);
  // A piece hidden before the menu's first frame must stay out of the cascade.
  for (engine::GameObject* o : all)
    if (o->name == "AchieveButton") o->SetActive(false);
  std::set<engine::GameObject*> shownAtStart, ignored, hiddenAtStart;
  for (engine::GameObject* o : all) {
    if (o->CompareTag("Ignore")) ignored.insert(o);
    else if (o->activeInHierarchy()) shownAtStart.insert(o);
    else hiddenAtStart.insert(o);
  }
  ASSERT_FALSE(shownAtStart.empty());
  ASSERT_FALSE(hiddenAtStart.empty());

  // The menu's first frame hides them all, and the reveal shows the first one at once.
  Frame();
  EXPECT_EQ(Cues("load"), 1);
  EXPECT_EQ(engine::EventSystem::currentSelectedGameObject(), Menu().StartObj.get());
  std::set<engine::GameObject*> revealed;
  for (engine::GameObject* o : shownAtStart)
    if (o->activeSelf()) revealed.insert(o);
  EXPECT_EQ(revealed.size(), 1u);

  // Each frame at most one more appears (the gaps are longer than a frame), none twice.
  for (int frame = 0; frame < 4 * 60 && revealed.size() < shownAtStart.size(); ++frame) {
    Frame();
    int appeared = 0;
    for (engine::GameObject* o : shownAtStart)
      if (o->activeSelf() && revealed.insert(o).second) ++appeared;
    EXPECT_LE(appeared, 1);
    for (engine::GameObject* o : ignored) EXPECT_TRUE(o->activeSelf()) << o->name << " is tagged Ignore";
  }
  EXPECT_EQ(revealed.size(), shownAtStart.size());
  for (engine::GameObject* o : hiddenAtStart) EXPECT_FALSE(o->activeInHierarchy()) << o->name << " was hidden before";
  EXPECT_TRUE(CanClick("Start_OnClick"));
}

TEST_F(MenuTest, ARevealEndsEarlyWhenSomethingElseShowedThePieces) {
  ReachMenu();
  Frame();
  std::vector<engine::GameObject*> hidden;
  for (engine::GameObject* o : Subtree(Menu().gameObject()))
    if (!o->CompareTag("Ignore") && !o->activeSelf() && o->name != "OptionsButton" && o->name != "ArmShopButton")
      hidden.push_back(o);
  ASSERT_GT(hidden.size(), 3u);
  for (engine::GameObject* o : hidden) o->SetActive(true);
  // Nothing is hidden again, and nothing stays waiting: the routine has ended.
  Frames(10);
  for (engine::GameObject* o : hidden) EXPECT_TRUE(o->activeSelf());
}

TEST_F(MenuTest, TheHandPulsesBetweenFullAndSixTenthsSize) {
  ReachMenu();
  engine::Transform& hand = Menu().Hand->transform();
  float smallest = 1, largest = 0;
  Frames(2);
  for (int i = 0; i < 150; ++i) {
    Frame();
    smallest = std::min(smallest, hand.localScale().x);
    largest = std::max(largest, hand.localScale().x);
  }
  EXPECT_NEAR(smallest, 0.6f, 0.02f);
  EXPECT_NEAR(largest, 1.f, 0.02f);
}

TEST_F(MenuTest, StartDestroysTheMenuAndStartsTheRun) {
  ReachMenu();
  Click("Start_OnClick");
  EXPECT_EQ(Cues("Vwoom"), 1);
  EXPECT_EQ(Cues("colour"), 1);
  EXPECT_TRUE(gm()._gamePlaying);
  ASSERT_TRUE(WaitClosed("MainMenu", 0.1f));
  EXPECT_EQ(Screen<MenuUIManager>(), nullptr);
}

TEST_F(MenuTest, LeaderAndAchievementsOnlyPlayACue) {
  ReachMenu();
  Click("Leader_OnClick");
  Click("Achieve_OnClick");
  Frame();
  EXPECT_EQ(Cues("affirm1"), 2);
  EXPECT_TRUE(WindowOpen("MainMenu"));
  EXPECT_FALSE(WindowOpen("Shop"));
}

// --- The credits shop ---------------------------------------------------------------------

class ShopTest : public MenuTest {
 protected:
  engine::AnimationState& Clip() { return *Shop().gameObject().GetComponent<engine::Animation>()->State("shop"); }
  void CloseAndWait() {
    Click("CloseShop");
    ASSERT_TRUE(WaitClosed("Shop", 2));
  }
};

TEST_F(ShopTest, OpensOverTheMenuWithItsClipAndClosesWhenTheClipHasRunBack) {
  ReachMenu();
  Click("Shop_OnClick");
  EXPECT_EQ(Cues("affirm1"), 1);
  ASSERT_TRUE(WaitWindow("Shop", 0.1f));
  Frame();
  EXPECT_TRUE(Shop().showing) << "the clip's first frame marks the opening";
  EXPECT_TRUE(WindowOpen("MainMenu")) << "the menu stays under the shop";

  Click("CloseShop");
  Frames(10);
  EXPECT_TRUE(WindowOpen("Shop"));
  EXPECT_LT(Clip().speed, 0);
  ASSERT_LT(Clip().time, Clip().length() - 0.1f);
  // A second press slides out again from the full length.
  Click("CloseShop");
  EXPECT_FLOAT_EQ(Clip().time, Clip().length());
  const double pressed = engine::Time::time();
  ASSERT_TRUE(WaitClosed("Shop", 2));
  EXPECT_GE(engine::Time::time() - pressed, Clip().length() - 1.5 / 60);
  EXPECT_TRUE(WindowOpen("MainMenu"));
}

TEST_F(ShopTest, TheClosedCallbackBelongsToTheOpeningThatGaveIt) {
  ReachMenu();
  int calls = 0;
  ShopUIManager::OpenShop([&calls] { ++calls; });
  Frames(30);
  CloseAndWait();
  EXPECT_EQ(calls, 1);

  // Opened again without a callback (as the menu does): closing runs none.
  ShopUIManager::OpenShop([&calls] { calls += 100; });
  Frame();
  Click("Shop_OnClick");
  Frames(30);
  CloseAndWait();
  EXPECT_EQ(calls, 1);
}

TEST_F(ShopTest, ACloseBeforeTheOpeningsFirstFrameStillClosesIt) {
  ReachMenu();
  int calls = 0;
  ShopUIManager::OpenShop([&calls] { ++calls; });
  ASSERT_FALSE(Shop().showing) << "the opening has not begun yet";
  std::string error;
  ASSERT_TRUE(engine::UI::ClickByName("CloseShop", &error)) << error;
  ASSERT_TRUE(WaitClosed("Shop", 2));
  EXPECT_EQ(calls, 1);

  // The next opening is an ordinary one: shown at its first frame, closed by its clip.
  ShopUIManager::OpenShop([&calls] { calls += 10; });
  Frames(30);
  EXPECT_TRUE(Shop().showing);
  EXPECT_TRUE(WindowOpen("Shop"));
  CloseAndWait();
  EXPECT_EQ(calls, 11);
}

TEST_F(ShopTest, EveryOpeningTakesTheArenaColourOfTheMoment) {
  ReachMenu();
  ShopUIManager& shop = Shop();
  ShopMessage* message = shop.ShopUI->GetComponentInChildren<ShopMessage>(true);
  ASSERT_NE(message, nullptr);
  for (engine::Color c : {engine::Color(1, 0.2f, 0.75f, 1), engine::Color(0.55f, 1, 0.2f, 1)}) {
    gm().glowCol = c;
    ShopUIManager::OpenShop(nullptr);
    Frame();
    EXPECT_EQ(shop.header->color, c);
    EXPECT_EQ(shop.background->color, c.WithAlpha(0.8f));
    EXPECT_EQ(message->Background->color, c);
    CloseAndWait();
  }
}

TEST_F(ShopTest, ARewardedAdvertisementPaysTenCreditsAndLeavesTheShopOpen) {
  ReachMenu();
  CreditWallet::AddCurrency("credits", 3);
  Click("Shop_OnClick");
  Click("ViewAd");
  ASSERT_TRUE(WaitWindow("Advertisement", 2));
  ASSERT_TRUE(WaitClosed("Advertisement", 8));  // the stand-in closes itself with the reward
  Frames(2);
  EXPECT_EQ(CreditWallet::GetCurrency("credits"), 13);
  EXPECT_TRUE(WindowOpen("Shop"));
  // The counter counts up to the new balance over 2 s.
  ASSERT_TRUE(RunUntil([this] { return gm().creditText->text() == "13"; }, 3));

  Click("ViewAd");
  ASSERT_TRUE(WaitWindow("Advertisement", 2));
  Click("CloseAd_OnClick");  // early: no reward
  ASSERT_TRUE(WaitClosed("Advertisement", 1));
  Frames(5);
  EXPECT_EQ(CreditWallet::GetCurrency("credits"), 13);
}

}  // namespace
}  // namespace VantorGames::testing
