// The garment store on the real scene: its windows, stepping through a department within
// the unlock requirements (and the arms' best-score rule), item views, buying, and what
// leaving a department keeps.
#include <fstream>
#include <nlohmann/json.hpp>
#include "../screens/ScreenFixture.h"
#include "engine/Animation.h"
#include "game/run/BestManager.h"
#include "game/screens/StoreUIManager.h"

namespace VantorGames::testing {
namespace {

// Walks the runner through the garment store and compares two views of the same choice: the item
// view a department shows and the mesh the runner wears. OpenStore comes first, then a department
// button, then steps, a purchase or the return button. Stepping changes only what is tried on;
// owning the garment decides whether leaving keeps it or puts the stored one back. Tests that need
// exact positions, prices and locks replace the catalogue and preferences before the scene starts.
class StoreFixture : public ScreenFixture {
 protected:
  StoreUIManager& store() { return *StoreUIManager::Instance(); }
  PlayerLunder& runner() { return *gm().player; }

  void OpenStore() {
    ReachMenu();
    Click("OpenArmShop_OnClick");
    // The window is checked without a wait, so the click itself must open the store.
    ASSERT_TRUE(WindowOpen("Store"));
    Frame();
  }
  // The garment the runner's arms (or hands) wear, from the mesh its template gave them.
  std::string Worn(bool arms) {
    const auto& ren = arms ? runner().ArmsMeshRen : runner().HandsMeshRen;
    const std::string mesh = ren[0]->sharedMesh()->name;  // "Arms/<name>/0"
    // For "Arms/LeatherArms0/0" the slashes are at 4 and 17, so 12 characters from position 5 are
    // taken: "LeatherArms0".
    const std::size_t a = mesh.find('/'), b = mesh.rfind('/');
    return mesh.substr(a + 1, b - a - 1);
  }
  // The description of the one garment view shown in a department; "" unless exactly one is.
  static std::string Shown(const std::vector<engine::Ref<GarmentIAPItem>>& list) {
    std::string shown;
    int count = 0;
    for (const auto& item : list)
      if (item && item->gameObject().activeSelf()) {
        shown = item->descriptionText();
        ++count;
      }
    // Two views left on at once also give "", so a step that forgets to hide the old view fails
    // the comparison in the test.
    return count == 1 ? shown : "";
  }
};

// --- The shipped catalogue, first launch --------------------------------------------------
class StoreFirstLaunchTest : public StoreFixture {};

TEST_F(StoreFirstLaunchTest, FirstDepartmentsShowAndDressTheDefaultGarments) {
  OpenStore();
  EXPECT_FALSE(WindowOpen("MainMenu")) << "the menu goes when the store opens";
  EXPECT_TRUE(store().Darken->activeSelf());

  Click("OpenArmDepartment");
  EXPECT_TRUE(WindowOpen("ArmsDepUI"));
  EXPECT_FALSE(WindowOpen("Store"));
  EXPECT_FALSE(store().Darken->activeSelf());
  EXPECT_EQ(Shown(store()._armsList), "LeatherArms0");
  EXPECT_EQ(Worn(true), "LeatherArms0");
  EXPECT_FALSE(gm().Best->gameObject().activeSelf());
  // The departments use separate animator flags, "ShopArms" for arms and "Shop" for hands. Each
  // must be cleared on return, before the other department is entered.
  EXPECT_TRUE(runner().animator->GetBool("ShopArms"));

  Click("ReturnToShopArm");
  EXPECT_TRUE(WindowOpen("Store"));
  EXPECT_FALSE(runner().animator->GetBool("ShopArms"));
  Click("OpenHandDepartment");
  EXPECT_EQ(Shown(store()._handList), "HandsGloveFingerless0");
  EXPECT_EQ(Worn(false), "HandsGloveFingerless0");
  EXPECT_TRUE(runner().animator->GetBool("Shop"));
  Click("ReturnToShopHand");
  EXPECT_FALSE(runner().animator->GetBool("Shop"));
}

TEST_F(StoreFirstLaunchTest, ClosingMakesANewMenuWithoutPreparingTheArenaAgain) {
  OpenStore();
  gm().loops = 7;  // Initiate would set it back to 0
  Click("CloseShop_OnClick");
  EXPECT_FALSE(WindowOpen("Store"));
  EXPECT_FALSE(store().Darken->activeSelf());
  EXPECT_TRUE(gm().Best->gameObject().activeSelf()) << "the best label comes back with the store closed";
  ASSERT_TRUE(WaitWindow("MainMenu", 1));
  EXPECT_EQ(gm().loops, 7);
}

// --- A catalogue of its own ---------------------------------------------------------------
// Arms: 0 owned, 1 free, 2 locked, 3 free, 4 locked, 5 locked. Hands: one garment.
class StoreStepTest : public StoreFixture {
 protected:
  // The base fixture runs first, then the catalogue file is written, opened by the wallet, and the
  // worn garments are stored. All of it has to precede the scene, which reads these values when it
  // starts.
  void BeforeScene() override {
    StoreFixture::BeforeScene();
    using nlohmann::json;
    auto garment = [](std::string id, std::string folder, int price, bool owned, int needs) {
      json req = {{"pairs", json::array()}, {"label", ""}};
      // With needs at 0 the list of pairs stays empty and the garment is free to unlock. Any other
      // value adds one pair, always with the same label, so the 50 in the text is not the amount
      // required.
      if (needs) req = {{"pairs", {{{"Key", "lunder"}, {"Value", needs}}}}, {"label", "Reach 50 loops"}};
      return json{{"ID", id},       {"folder", folder},        {"description", id},
                  {"price", price}, {"ownedFromStart", owned}, {"requirement", req},
                  {"tint", {0.5, 0.5, 0.5, 1}}};
    };
    // The order fixes the positions: A0 to A5 sit at 0 to 5 in the arms list, and the tests index
    // by that number. H0 goes to the hands through its folder.
    json products = json::array({garment("A0", "Arms", 0, true, 0), garment("A1", "Arms", 5, false, 0),
                                 garment("A2", "Arms", 5, false, 1), garment("A3", "Arms", 5, false, 0),
                                 garment("A4", "Arms", 5, false, 1), garment("A5", "Arms", 5, false, 2),
                                 garment("H0", "Hands", 0, true, 0)});
    const std::string catalogue = (dir_ / "garments.json").string();
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the wallet opens the file.
    std::ofstream(catalogue) << json{{"currency", "credits"}, {"products", products}}.dump();
    CreditWallet::Open((dir_ / "garments.sqlite").string(), catalogue);
    platform::PlayerPrefs::SetString("ArmsPref", StoredArms());
    platform::PlayerPrefs::SetString("HandsPref", "H0");
  }
  // Lets a derived fixture start with another stored name. The call comes from BeforeScene, not
  // from a constructor, so the override takes effect.
  virtual std::string StoredArms() const { return "A0"; }

  void OpenArms() {
    OpenStore();
    Click("OpenArmDepartment");
  }
  std::string ShownArms() { return Shown(store()._armsList); }
};

// One press of a step button: from is the position before it, best the best score at that moment,
// and shown the garment expected afterwards.
struct StepCase {
  int from;
  const char* button;
  int best;
  const char* shown;
  const char* why;
};

class StoreStepTableTest : public StoreStepTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(StoreStepTableTest, OneStepAndAtMostOneMore) {
  const StepCase& c = GetParam();
  OpenArms();
  // Both values are set after the department has opened, because opening picks its own position
  // from the stored name, and before the press that uses them.
  gm().bestLoops = c.best;
  store()._pos = c.from;
  Click(c.button);
  EXPECT_EQ(ShownArms(), c.shown) << c.why;
  EXPECT_EQ(Worn(true), c.shown) << "the runner wears the garment shown";
}

// A press moves one place and at most one more. From 1, Next reaches 2, which is locked, and goes
// on to 3. From 3 it reaches 4 and then 5, and stays there although 5 is locked too. From 0,
// Previous wraps to 5 and goes on to 4. With a best of 50, Next from 0 passes the free 1 and stops
// on the locked 2; at 49 the extra place is not added. Cases are named by index because test names
// allow no spaces.
INSTANTIATE_TEST_SUITE_P(
    Arms, StoreStepTableTest,
    ::testing::Values(StepCase{0, "Next_OnClick", 0, "A1", "a plain step"},
                      StepCase{1, "Next_OnClick", 0, "A3", "a locked garment is passed over"},
                      StepCase{3, "Next_OnClick", 0, "A5", "two locked in a row leave the second shown"},
                      StepCase{5, "Next_OnClick", 0, "A0", "past the last wraps to the first"},
                      StepCase{0, "Previous_OnClick", 0, "A4", "before the first wraps to the last, then on past it"},
                      StepCase{4, "Previous_OnClick", 0, "A3", "back onto a free garment"},
                      StepCase{0, "Next_OnClick", 50, "A2", "a best of 50 moves two places, even past a free one"},
                      StepCase{2, "Previous_OnClick", 49, "A1", "a best under 50 steps once"}),
    [](const ::testing::TestParamInfo<StepCase>& info) { return "Case" + std::to_string(info.index); });

TEST_F(StoreStepTest, ADepartmentWithOneGarmentKeepsShowingItAndHandsIgnoreTheBest) {
  OpenStore();
  gm().bestLoops = 80;
  Click("OpenHandDepartment");
  // With one garment, both directions wrap from 0 to 0, so the old view and the new one are the
  // same. It must end up shown.
  for (const char* button : {"NextHand_OnClick", "PreviousHand_OnClick", "NextHand_OnClick"}) {
    Click(button);
    EXPECT_EQ(Shown(store()._handList), "H0") << button;
    EXPECT_EQ(store()._posH, 0);
  }
}

TEST_F(StoreStepTest, LeavingOnAGarmentNotOwnedPutsTheStoredOneBackAndStoresNothing) {
  OpenArms();
  Click("Next_OnClick");
  ASSERT_EQ(Worn(true), "A1");
  // Counted after the step and before leaving, so the equal count below proves that the return
  // itself writes no preference.
  const std::size_t prefsBefore = Events("pref").size();
  Click("ReturnToShopArm");
  EXPECT_EQ(Worn(true), "A0");
  EXPECT_EQ(platform::PlayerPrefs::GetString("ArmsPref"), "A0");
  EXPECT_EQ(Events("pref").size(), prefsBefore);
  EXPECT_TRUE(WindowOpen("Store"));
  EXPECT_FALSE(WindowOpen("ArmsDepUI"));
  // The next visit starts where the player left: on the stored garment.
  Click("OpenArmDepartment");
  EXPECT_EQ(ShownArms(), "A0");
}

TEST_F(StoreStepTest, ItemViewsShowNameRequirementAndPriceAndBuyingKeepsTheGarment) {
  // The 7 credits pay for one garment at 5 and leave 2, too few for another.
  CreditWallet::AddCurrency(CreditWallet::kCredits, 7);
  OpenArms();
  Click("Next_OnClick");  // A1: free to unlock, 5 credits
  GarmentIAPItem& a1 = *store()._armsList[1];
  EXPECT_EQ(a1.nameText->text(), "A");  // digits are variant numbers, not part of the name
  EXPECT_FALSE(a1.requirementText->gameObject().activeSelf());
  EXPECT_EQ(a1.priceText->text(), "5 credits");
  EXPECT_TRUE(a1.buyButton->IsInteractable());
  // A locked garment shows what unlocks it, and cannot be bought.
  GarmentIAPItem& a2 = *store()._armsList[2];
  EXPECT_EQ(a2.requirementText->text(), "Reach 50 loops");
  EXPECT_TRUE(a2.requirementText->gameObject().activeSelf());
  EXPECT_FALSE(a2.buyButton->interactable());

  Click("Buy_OnClick");
  EXPECT_TRUE(CreditWallet::IsOwned("A1"));
  EXPECT_EQ(CreditWallet::GetCurrency(CreditWallet::kCredits), 2);
  EXPECT_FALSE(a1.priceText->gameObject().activeSelf());
  EXPECT_FALSE(a1.buyButton->gameObject().activeSelf());
  EXPECT_TRUE(a1.ownedMark->activeSelf());
  // A3 was not touched, so a purchase must refresh the other views as well as the one bought.
  EXPECT_FALSE(store()._armsList[3]->buyButton->interactable()) << "2 credits do not cover the next one";

  Click("ReturnToShopArm");
  // Unlike a garment only tried on, an owned one is still stored and worn after leaving.
  EXPECT_EQ(platform::PlayerPrefs::GetString("ArmsPref"), "A1");
  EXPECT_EQ(Worn(true), "A1");
}

// The preferences in a file of their own, as a player's game keeps them.
class StoreOnDiskTest : public StoreStepTest {
 protected:
  // The file store goes in first, because the base fixture writes its preferences to whichever
  // store is set. The save at the end puts them in the file, where a second reader can find them.
  void BeforeScene() override {
    platform::PlayerPrefs::SetStore(platform::SqlitePreferenceStore::Open(PrefsFile()));
    StoreStepTest::BeforeScene();
    platform::PlayerPrefs::Save();
  }
  std::string PrefsFile() const { return (dir_ / "prefs.sqlite").string(); }
};

TEST_F(StoreOnDiskTest, AGarmentBoughtIsWornAfterAGameThatDiedBeforeLeavingTheDepartment) {
  CreditWallet::AddCurrency(CreditWallet::kCredits, 5);
  OpenArms();
  Click("Next_OnClick");
  Click("Buy_OnClick");
  ASSERT_TRUE(CreditWallet::IsOwned("A1"));
  // The game dies here: what the next launch reads is what the file holds now.
  auto nextLaunch = platform::SqlitePreferenceStore::Open(PrefsFile());
  EXPECT_EQ(nextLaunch->GetString("ArmsPref"), "A1");
  EXPECT_EQ(nextLaunch->GetString("HandsPref"), "H0") << "the other department's choice is untouched";
  EXPECT_EQ(Worn(true), "A1");
}

class StoreMissingNameTest : public StoreStepTest {
 protected:
  // No garment in the catalogue has this name, so the lookup of the stored choice finds no match.
  std::string StoredArms() const override { return "RetiredArms0"; }
};

TEST_F(StoreMissingNameTest, AStoredNameThatMatchesNoGarmentFallsBackToTheFirst) {
  OpenArms();
  EXPECT_EQ(store()._pos, 0);
  EXPECT_EQ(ShownArms(), "A0");
  EXPECT_EQ(Worn(true), "A0");
}

// Needs no scene. A space goes before each capital except the first, and digits are dropped;
// "neon12" becomes "neon", so a small first letter stays small.
TEST(GarmentNames, AssetNamesReadAsWords) {
  EXPECT_EQ(GarmentIAPItem::DisplayName("LeatherArms0"), "Leather Arms");
  EXPECT_EQ(GarmentIAPItem::DisplayName("HandsGloveFingerless0"), "Hands Glove Fingerless");
  EXPECT_EQ(GarmentIAPItem::DisplayName("neon12"), "neon");
}

}  // namespace
}  // namespace VantorGames::testing
