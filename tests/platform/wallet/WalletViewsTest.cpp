// Item views of the wallet in a real world: RefreshItems reaches every view, shown or
// hidden, and a purchase through a view redraws them all.
#include <gtest/gtest.h>

#include <fstream>

#include "TestSupport.h"
#include "engine/World.h"
#include "platform/CreditWallet.h"

using VantorGames::CreditWallet;
using VantorGames::IAPItem;
using VantorGames::ItemState;
using VantorGames::ProductRecord;

namespace {

// Records what the wallet tells its item views and checks it step by step. RecordingItem overrides
// two IAPItem hooks, keeping the latest description and every drawn state in order, so the test
// can count redraws and read what they carried. The test opens a wallet on a two-product
// catalogue, binds one active and one inactive view, then goes from refresh to refused purchase to
// paid purchase.
class RecordingItem : public IAPItem {
 public:
  std::string shownDescription;
  std::vector<ItemState> draws;

 protected:
  void OnDescriptionChanged(const std::string& text) override { shownDescription = text; }
  void OnRedraw(const ItemState& state) override { draws.push_back(state); }
};

}  // namespace

TEST(WalletItemViews, RefreshRedrawsEveryViewFromTheStoredState) {
  platform_test::TempDir dir;
  {
    // The temporary stream closes at the end of this statement, so the catalogue is written out
    // before Open is given its path.
    std::ofstream(dir.file("products.json")) << R"({"products": [
      {"ID": "A", "description": "ArmsA", "price": 0, "ownedFromStart": true},
      {"ID": "B", "description": "ArmsB", "price": 4}]})";
  }
  CreditWallet::Open(dir.file("wallet.sqlite"), dir.file("products.json"));
  engine::World world;
  auto* shown = world.CreateGameObject("ItemA")->AddComponent<RecordingItem>();
  auto* hiddenObj = world.CreateGameObject("ItemB");
  auto* hidden = hiddenObj->AddComponent<RecordingItem>();
  hiddenObj->SetActive(false);
  shown->Initialise(*CreditWallet::FindProduct("A"));
  hidden->Initialise(*CreditWallet::FindProduct("B"));
  EXPECT_EQ(shown->shownDescription, "ArmsA");
  EXPECT_EQ(hidden->productId(), "B");

  CreditWallet::RefreshItems();
  ASSERT_EQ(shown->draws.size(), 1u);
  ASSERT_EQ(hidden->draws.size(), 1u);
  EXPECT_TRUE(shown->draws[0].owned);
  EXPECT_FALSE(hidden->draws[0].owned);
  EXPECT_FALSE(hidden->draws[0].affordable);
  EXPECT_TRUE(hidden->draws[0].requirementMet);

  EXPECT_FALSE(hidden->Buy());
  CreditWallet::AddCurrency("credits", 4);
  EXPECT_TRUE(hidden->Buy());
  EXPECT_TRUE(hidden->draws.back().owned);
  // One draw from RefreshItems, one from the refused Buy and one from the paid Buy make 3, so
  // AddCurrency must add none.
  EXPECT_EQ(shown->draws.size(), 3u);  // each purchase attempt redraws every view
  EXPECT_EQ(CreditWallet::GetCurrency("credits"), 0);
  CreditWallet::Close();
}
