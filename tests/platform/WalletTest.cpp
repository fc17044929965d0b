// The credit wallet on a temporary SQLite file: balances that never go below zero, the
// requirement rule, purchases, and what survives a reopen.
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "TestSupport.h"
#include "platform/CreditWallet.h"

using VantorGames::CreditWallet;
using VantorGames::PurchaseResult;
using VantorGames::Requirement;
using platform_test::TempDir;
using platform_test::TraceCapture;

namespace {

// Four entries but only three products, because the second "Cheap" repeats an ID. Its price and
// description differ from the first one's, so a test can tell which of the two was kept.
constexpr const char* kCatalogue = R"({"currency": "credits", "products": [
  {"ID": "Start", "folder": "Arms", "description": "StartArms", "price": 0, "ownedFromStart": true},
  {"ID": "Cheap", "folder": "Arms", "description": "CheapArms", "price": 5},
  {"ID": "Locked", "folder": "Hands", "description": "LockedHands", "price": 5,
   "requirement": {"pairs": [{"Key": "lunder", "Value": 2}], "label": "Reach 50 loops in two runs"}},
  {"ID": "Cheap", "folder": "Arms", "description": "duplicate, skipped", "price": 1}
]})";

// The wallet is reached through static functions, so whatever one test leaves open would be seen
// by the next. The fixture therefore opens a store in a fresh folder before a test and closes it
// afterwards.
class WalletTest : public ::testing::Test {
 protected:
  // The stream is a temporary that is flushed and closed when its statement ends, so the catalogue
  // is complete on disk before Reopen reads it.
  void SetUp() override {
    { std::ofstream(dir_.file("products.json")) << kCatalogue; }
    Reopen();
  }
  // TearDown runs before the fixture's members are destroyed, so the store is closed before dir_
  // deletes the folder holding it.
  void TearDown() override { CreditWallet::Close(); }
  // Serves both the first opening and a simulated restart. Both paths stay the same, so a second
  // call finds what the first session stored.
  void Reopen() {
    CreditWallet::Close();
    CreditWallet::Open(dir_.file("wallet.sqlite"), dir_.file("products.json"));
  }
  TempDir dir_;
};

}  // namespace

TEST_F(WalletTest, BalanceNeverGoesBelowZeroAndShortSpendsTakeNothing) {
  EXPECT_EQ(CreditWallet::GetCurrency("credits"), 0);
  EXPECT_EQ(CreditWallet::AddCurrency("credits", 3), 3);
  // The balance is 3, so a spend of 5 is refused whole instead of taking the 3 that are there.
  EXPECT_FALSE(CreditWallet::SpendCurrency("credits", 5));
  EXPECT_EQ(CreditWallet::GetCurrency("credits"), 3);
  EXPECT_FALSE(CreditWallet::SpendCurrency("credits", -4));  // would pay the player
  EXPECT_EQ(CreditWallet::GetCurrency("credits"), 3);
  EXPECT_TRUE(CreditWallet::SpendCurrency("credits", 3));
  EXPECT_EQ(CreditWallet::GetCurrency("credits"), 0);
  // A negative addition is accepted, unlike a negative spend, but the result stops at zero: 0 - 10
  // gives 0.
  EXPECT_EQ(CreditWallet::AddCurrency("credits", -10), 0);
  EXPECT_EQ(CreditWallet::AddCurrency("credits", INT32_MAX), INT32_MAX);
  // One more than INT32_MAX would overflow, so the balance stays at the maximum, and that is also
  // what the call returns.
  EXPECT_EQ(CreditWallet::AddCurrency("credits", 1), INT32_MAX);
  EXPECT_EQ(CreditWallet::GetCurrency("gems"), 0);  // currencies are independent
}

TEST_F(WalletTest, RequirementNeedsEveryCounterToExistAndReachItsValue) {
  CreditWallet::AddPlayerData("lunder", 1);
  // Adding 0 still creates the counter. That is what separates "zero" from "absent" below, where
  // both are compared with 0.
  CreditWallet::AddPlayerData("zero", 0);
  struct Case { Requirement r; bool met; };
  // An empty list of pairs is met, and one failing pair is enough to refuse the rest: "lunder" at
  // 1 satisfies its own pair in the last case, but "absent" sinks it.
  const Case cases[] = {
      {{{}, "no pairs"}, true},
      {{{{"lunder", 1}}, ""}, true},
      {{{{"lunder", 2}}, ""}, false},
      {{{{"zero", 0}}, ""}, true},
      {{{{"absent", 0}}, ""}, false},  // a counter that was never written does not exist
      {{{{"lunder", 1}, {"absent", 0}}, ""}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(CreditWallet::IsRequirementMet(c.r), c.met) << c.r.pairs.size();
}

TEST_F(WalletTest, PurchaseNeedsTheRequirementAndTheCredits) {
  TraceCapture trace;
  EXPECT_EQ(CreditWallet::Purchase("Nope"), PurchaseResult::UnknownProduct);
  EXPECT_EQ(CreditWallet::Purchase("Start"), PurchaseResult::AlreadyOwned);
  EXPECT_EQ(CreditWallet::Purchase("Cheap"), PurchaseResult::NotEnoughCredits);
  // 12 credits cover both purchases at 5, leaving 7 and then 2. From here on, "Locked" can be
  // refused only for its requirement, not for its price.
  CreditWallet::AddCurrency("credits", 12);
  EXPECT_EQ(CreditWallet::Purchase("Locked"), PurchaseResult::RequirementNotMet);
  // A refused purchase must leave the balance as it was and must not grant the product.
  EXPECT_EQ(CreditWallet::GetCurrency("credits"), 12);
  EXPECT_FALSE(CreditWallet::IsOwned("Locked"));

  EXPECT_EQ(CreditWallet::Purchase("Cheap"), PurchaseResult::Bought);
  EXPECT_TRUE(CreditWallet::IsOwned("Cheap"));
  EXPECT_EQ(CreditWallet::GetCurrency("credits"), 7);
  // Buying an owned product again is reported as such and charges nothing, so the balance stays at
  // 7.
  EXPECT_EQ(CreditWallet::Purchase("Cheap"), PurchaseResult::AlreadyOwned);
  EXPECT_EQ(CreditWallet::GetCurrency("credits"), 7);

  // The counter did not exist until now; this one addition creates it at 2, exactly the value
  // "Locked" asks for.
  CreditWallet::AddPlayerData("lunder", 2);
  EXPECT_EQ(CreditWallet::Purchase("Locked"), PurchaseResult::Bought);
  EXPECT_EQ(CreditWallet::GetCurrency("credits"), 2);

  const auto events = trace.Events("wallet");
  ASSERT_FALSE(events.empty());
  const auto& last = events.back();
  EXPECT_EQ(last["op"], "purchase");
  EXPECT_EQ(last["id"], "Locked");
  // The traced amount is the price paid, 5, not the 2 credits left after it.
  EXPECT_EQ(last["amount"], 5);
  EXPECT_EQ(last["result"], "bought");
}

TEST_F(WalletTest, EverythingSurvivesAReopenWithoutAnExplicitSave) {
  CreditWallet::AddCurrency("credits", 20);
  CreditWallet::SpendCurrency("credits", 4);
  EXPECT_EQ(CreditWallet::AddPlayerData("lunder", 1), 1);
  EXPECT_EQ(CreditWallet::AddPlayerData("lunder", 1), 2);
  CreditWallet::Purchase("Cheap");
  Reopen();
  // 20 added, 4 spent and 5 paid for "Cheap" leave 11.
  EXPECT_EQ(CreditWallet::GetCurrency("credits"), 11);
  EXPECT_EQ(CreditWallet::GetPlayerData("lunder"), 2);
  EXPECT_FALSE(CreditWallet::GetPlayerData("other"));
  // "Start" was not bought in this test; it is owned through its ownedFromStart flag.
  EXPECT_TRUE(CreditWallet::IsOwned("Start"));
  EXPECT_TRUE(CreditWallet::IsOwned("Cheap"));
  EXPECT_FALSE(CreditWallet::IsOwned("Locked"));
  EXPECT_EQ(CreditWallet::Location(), dir_.file("wallet.sqlite"));
}

TEST_F(WalletTest, CatalogueKeepsFileOrderAndSkipsDuplicates) {
  // An assertion rather than an expectation, because the next line indexes the list and must not
  // run on a shorter one.
  ASSERT_EQ(CreditWallet::Products().size(), 3u);
  EXPECT_EQ(CreditWallet::Products()[1].ID, "Cheap");
  EXPECT_EQ(CreditWallet::FindProduct("Cheap")->description, "CheapArms");
  const auto hands = CreditWallet::ProductsIn("Hands");
  ASSERT_EQ(hands.size(), 1u);
  EXPECT_EQ(hands[0].requirement.label, "Reach 50 loops in two runs");
  EXPECT_EQ(hands[0].requirement.pairs.at(0).Key, "lunder");
  EXPECT_EQ(hands[0].requirement.pairs.at(0).Value, 2);
}

// Found by fuzzing: converting a fractional or out-of-range price or requirement value to
// int was undefined behaviour; such entries are now skipped like any other malformed one.
TEST_F(WalletTest, CatalogueSkipsEntriesWhoseNumbersAreNotWholeInts) {
  { std::ofstream(dir_.file("odd.json")) << R"({"products": [
      {"ID": "Huge", "price": 1e30}, {"ID": "Half", "price": 2.5}, {"ID": "Big", "price": 3000000000},
      {"ID": "Req", "requirement": {"pairs": [{"Key": "lunder", "Value": -1e300}]}},
      {"ID": "Fine", "price": 7, "requirement": {"pairs": [{"Key": "lunder", "Value": 2}]}}]})"; }
  // SetUp has already opened the wallet with the usual catalogue, so it is closed before being
  // opened on this one. TearDown closes it again.
  CreditWallet::Close();
  CreditWallet::Open(dir_.file("wallet.sqlite"), dir_.file("odd.json"));
  // One of five entries survives. 1e30 and 3000000000 exceed an int's 2147483647, and 2.5 has a
  // fraction. "Req" is dropped whole although only its requirement value is out of range.
  ASSERT_EQ(CreditWallet::Products().size(), 1u);
  EXPECT_EQ(CreditWallet::Products()[0].ID, "Fine");
  EXPECT_EQ(CreditWallet::Products()[0].price, 7);
}

// The shipped catalogue: the garment store and the runner rely on these facts.
TEST(ShippedCatalogue, HoldsBothDepartmentsWithTheStartingGarmentsOwned) {
  // This test does not use the fixture, so it must open and close the wallet itself. The folder is
  // declared first and outlives the Close at the end.
  TempDir dir;
  CreditWallet::Open(dir.file("wallet.sqlite"), std::string(LUNDER_ASSET_DIR) + "/products.json");
  for (const char* folder : {"Arms", "Hands"}) {
    const auto items = CreditWallet::ProductsIn(folder);
    EXPECT_GE(items.size(), 6u) << folder;
    std::set<std::string> names;
    for (const auto& p : items) {
      // The insertion reports false for a name already in the set, so two garments of one folder
      // sharing a description fail here.
      EXPECT_TRUE(names.insert(p.description).second) << p.description;
      EXPECT_GE(p.price, 0);
      // The game writes only the "lunder" counter; any other key could never be met.
      for (const auto& pair : p.requirement.pairs) EXPECT_EQ(pair.Key, "lunder") << p.ID;
      // Pairs and label come together or not at all: a requirement without a label, or a label
      // without a requirement, fails.
      EXPECT_EQ(p.requirement.pairs.empty(), p.requirement.label.empty()) << p.ID;
    }
  }
  EXPECT_EQ(CreditWallet::ProductsIn("Arms").front().description, "LeatherArms0");
  EXPECT_EQ(CreditWallet::ProductsIn("Hands").front().description, "HandsGloveFingerless0");
  EXPECT_TRUE(CreditWallet::IsOwned("LeatherArms0"));
  EXPECT_TRUE(CreditWallet::IsOwned("HandsGloveFingerless0"));
  // Adds one for each owned product. A total of 2 means that the two garments checked above are
  // the only ones owned at the start.
  int owned = 0;
  for (const auto& p : CreditWallet::Products()) owned += CreditWallet::IsOwned(p.ID);
  EXPECT_EQ(owned, 2);
  CreditWallet::Close();
}
