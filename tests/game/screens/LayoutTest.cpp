// Window layouts on a tall portrait phone, the same phone in landscape and the design size:
// everything shown lies on the screen, no two buttons overlap, and labels fit their boxes.
#include <cmath>
#include "ScreenFixture.h"

namespace VantorGames::testing {
namespace {

struct ScreenSize {
  int width, height;
};

class LayoutTest : public ScreenFixture, public ::testing::WithParamInterface<ScreenSize> {
 protected:
  // A bold face of the front end averages about 0.62 em per character; wider than that
  // for capitals, narrower for lower case, so this errs toward finding overflow.
  static constexpr float kEm = 0.62f;

  static std::size_t Characters(const std::string& utf8) {
    std::size_t n = 0;
    for (unsigned char c : utf8) n += (c & 0xC0) != 0x80;
    return n;
  }
  static bool Overlap(const engine::Rect& a, const engine::Rect& b) {
    return a.xMin() < b.xMax() - 1 && b.xMin() < a.xMax() - 1 && a.yMin() < b.yMax() - 1 && b.yMin() < a.yMax() - 1;
  }

  // Checks what the named window draws as the screen is now.
  void CheckWindow(const std::string& name) {
    SCOPED_TRACE(name + " at " + std::to_string(engine::Screen::width()) + "x" +
                 std::to_string(engine::Screen::height()));
    Frames(2);  // layouts follow the new size
    const float w = static_cast<float>(engine::Screen::width());
    const float h = static_cast<float>(engine::Screen::height());
    std::vector<const engine::UIDrawItem*> buttons;
    std::vector<engine::UIDrawItem> items = engine::UI::BuildDrawList();
    int drawn = 0;
    for (const engine::UIDrawItem& item : items) {
      if (!item.canvas || item.canvas->gameObject().name != name) continue;
      ++drawn;
      const engine::Rect r = item.screenRect;
      const std::string what = item.graphic ? item.graphic->gameObject().name : "control";
      EXPECT_GE(r.xMin(), -1) << what;
      EXPECT_GE(r.yMin(), -1) << what;
      EXPECT_LE(r.xMax(), w + 1) << what;
      EXPECT_LE(r.yMax(), h + 1) << what;
      if (item.control && item.graphic && &item.graphic->gameObject() == &item.control->gameObject() &&
          dynamic_cast<engine::Button*>(item.control))
        buttons.push_back(&item);
      if (auto* text = dynamic_cast<engine::Text*>(item.graphic)) {
        const float px = static_cast<float>(text->fontSize) * item.canvas->scaleFactor();
        EXPECT_LE(px, r.height + 1) << what << " '" << text->text() << "' is taller than its box";
        EXPECT_LE(kEm * px * static_cast<float>(Characters(text->text())), r.width + 1)
            << what << " '" << text->text() << "' is wider than its box";
      }
    }
    EXPECT_GT(drawn, 3) << "the window draws nothing";
    for (std::size_t i = 0; i < buttons.size(); ++i)
      for (std::size_t j = i + 1; j < buttons.size(); ++j)
        EXPECT_FALSE(Overlap(buttons[i]->screenRect, buttons[j]->screenRect))
            << buttons[i]->control->gameObject().name << " overlaps " << buttons[j]->control->gameObject().name;
  }

  void ScreenFromParam() { engine::Screen::SetSize(GetParam().width, GetParam().height); }
};

TEST_P(LayoutTest, MainMenuAndShop) {
  ReachMenu();
  ScreenFromParam();
  Frames(3 * 60);  // past the reveal
  CheckWindow("MainMenu");
  Click("Shop_OnClick");
  Frames(60);  // past the opening clip
  CheckWindow("Shop");
}

TEST_P(LayoutTest, ContinueAndPostAdvertisement) {
  CrashWithLoops(1);
  ScreenFromParam();
  ASSERT_TRUE(WaitWindow("Continue", 2));
  CheckWindow("Continue");
  Offer().AdComplete(true);
  CheckWindow("Continue");
}

TEST_P(LayoutTest, GameOverAndCongratulation) {
  ScreenFromParam();
  ReachGameOver(50);
  Frames(60);
  Click("CloseCongrats");
  Frames(60);
  CheckWindow("GameOver");
}

TEST_P(LayoutTest, LeaderboardOptionsAndGarmentStore) {
  ReachMenu();
  ScreenFromParam();
  Frames(3 * 60);
  Click("Leaderboard");
  Frames(60);
  CheckWindow("Leaderboard");
  Click("close");
  Frames(60);
  Click("Options_OnClick");
  Frames(2);
  CheckWindow("Options");
  Click("Close_OnClick");
  Frames(3 * 60);
  Click("OpenArmShop_OnClick");
  CheckWindow("Store");
  Click("OpenArmDepartment");
  CheckWindow("ArmsDepUI");
  Click("ReturnToShopArm");
  Click("OpenHandDepartment");
  Click("NextHand_OnClick");  // a garment not owned: price and buy button shown
  CheckWindow("HandsDepUI");
}

INSTANTIATE_TEST_SUITE_P(Screens, LayoutTest,
                         ::testing::Values(ScreenSize{1080, 2400}, ScreenSize{2400, 1080}, ScreenSize{1080, 1920},
                                           ScreenSize{720, 1280}));

}  // namespace
}  // namespace VantorGames::testing

namespace VantorGames::testing {
namespace {

class SafeAreaTest : public ScreenFixture {};

TEST_F(SafeAreaTest, PagesFollowTheSafeAreaEveryFrame) {
  ReachMenu();
  engine::Screen::SetSize(1080, 2400);
  engine::Screen::SetSafeArea({0, 60, 1080, 2240});  // a notch above, a gesture bar below
  Frames(2);
  engine::GameObject* page = nullptr;
  for (engine::Transform* child : Screen<MenuUIManager>()->transform().children())
    if (child->gameObject().name == "Page") page = &child->gameObject();
  ASSERT_NE(page, nullptr);
  const engine::Rect r = page->GetComponent<engine::RectTransform>()->ScreenRect();
  EXPECT_NEAR(r.yMin(), 60, 1);
  EXPECT_NEAR(r.yMax(), 2300, 1);
  EXPECT_NEAR(r.width, 1080, 1);

  engine::Screen::SetSize(2400, 1080);  // the safe area resets to the whole screen
  Frames(1);
  const engine::Rect turned = page->GetComponent<engine::RectTransform>()->ScreenRect();
  EXPECT_NEAR(turned.width, 2400, 1);
  EXPECT_NEAR(turned.height, 1080, 1);
}

}  // namespace
}  // namespace VantorGames::testing
