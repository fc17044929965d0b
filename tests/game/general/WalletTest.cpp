// The credit wallet on a temporary SQLite file: balances that never go below zero, the
// requirement rule, purchases, and what survives a reopen.
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "../../platform/ForeignWriteLock.h"
#include "../../platform/TestSupport.h"
#include "game/general/CreditWallet.h"

using VantorGames::CreditWallet;
using VantorGames::PurchaseResult;
using VantorGames::Requirement;
using platform_test::ForeignWriteLock;
using platform_test::LogCapture;
using platform_test::TempDir;
using platform_test::TraceCapture;

namespace {

// Tests the static CreditWallet on a real SQLite file and a small catalogue, both in a temporary
// folder. The fixture writes the catalogue, opens the wallet before each test and closes it
// afterwards; Reopen goes through the same two paths again, so that values read next must have
// been stored. The later tests disturb the file itself, by locking it from outside or by filling
// it with tables of another shape. Since the wallet is static, a test that opens it without the
// fixture has to close it too.
constexpr const char* kCatalogue = R"({"currency": "credits", "products": [
  {"ID": "Start", "folder": "Arms", "description": "StartArms", "price": 0, "ownedFromStart": true},
  {"ID": "Cheap", "folder": "Arms", "description": "CheapArms", "price": 5},
  {"ID": "Locked", "folder": "Hands", "description": "LockedHands", "price": 5,
   "requirement": {"pairs": [{"Key": "lunder", "Value": 2}], "label": "Reach 50 loops in two runs"}},
  {"ID": "Cheap", "folder": "Arms", "description": "duplicate, skipped", "price": 1}
]})";

class WalletTest : public ::testing::Test {
 protected:
  void SetUp() override {
    { std::ofstream(dir_.file("products.json")) << kCatalogue; }
    // The braces around the stream above close it, so the catalogue is fully written before the
    // wallet reads it.
    Reopen();
  }
  void TearDown() override { CreditWallet::Close(); }
  void Reopen() {
    // SetUp comes through here with nothing opened by this test yet, so Close has to accept that.
    CreditWallet::Close();
    CreditWallet::Open(dir_.file("wallet.sqlite"), dir_.file("products.json"));
  }
  // Destroyed after TearDown, so the wallet has let go of its file before the folder goes away.
  TempDir dir_;
};

}  // namespace

TEST_F(WalletTest, BalanceNeverGoesBelowZeroAndShortSpendsTakeNothing) {
  EXPECT_EQ(CreditWallet::GetCurrency("credits"), 0);
  EXPECT_EQ(CreditWallet::AddCurrency("credits", 3), 3);
  // A spend is all or nothing: with 3 credits a price of 5 is refused and the 3 stay.
  EXPECT_FALSE(CreditWallet::SpendCurrency("credits", 5));
  EXPECT_EQ(CreditWallet::GetCurrency("credits"), 3);
  EXPECT_FALSE(CreditWallet::SpendCurrency("credits", -4));  // would pay the player
  EXPECT_EQ(CreditWallet::GetCurrency("credits"), 3);
  EXPECT_TRUE(CreditWallet::SpendCurrency("credits", 3));
  EXPECT_EQ(CreditWallet::GetCurrency("credits"), 0);
  // Unlike a short spend, a negative add is not refused; it is cut off at zero.
  EXPECT_EQ(CreditWallet::AddCurrency("credits", -10), 0);
  EXPECT_EQ(CreditWallet::AddCurrency("credits", INT32_MAX), INT32_MAX);
  // The balance stays at the top of the int range; adding 1 must not overflow into a negative
  // number.
  EXPECT_EQ(CreditWallet::AddCurrency("credits", 1), INT32_MAX);
  EXPECT_EQ(CreditWallet::GetCurrency("gems"), 0);  // currencies are independent
}

TEST_F(WalletTest, RequirementNeedsEveryCounterToExistAndReachItsValue) {
  CreditWallet::AddPlayerData("lunder", 1);
  // A counter that exists with value 0 has to behave differently from one that was never written,
  // as the "zero" and "absent" cases show.
  CreditWallet::AddPlayerData("zero", 0);
  struct Case { Requirement r; bool met; };
  const Case cases[] = {
      {{{}, "no pairs"}, true},
      {{{{"lunder", 1}}, ""}, true},
      {{{{"lunder", 2}}, ""}, false},
      {{{{"zero", 0}}, ""}, true},
      {{{{"absent", 0}}, ""}, false},  // a counter that was never written does not exist
      {{{{"lunder", 1}, {"absent", 0}}, ""}, false},
  };
  // All pairs must hold together: in the last case "lunder" is satisfied, but the missing counter
  // still decides.
  for (const Case& c : cases) EXPECT_EQ(CreditWallet::IsRequirementMet(c.r), c.met) << c.r.pairs.size();
}

TEST_F(WalletTest, PurchaseNeedsTheRequirementAndTheCredits) {
  TraceCapture trace;
  EXPECT_EQ(CreditWallet::Purchase("Nope"), PurchaseResult::UnknownProduct);
  EXPECT_EQ(CreditWallet::Purchase("Start"), PurchaseResult::AlreadyOwned);
  // "Cheap" costs 5 and the balance is still 0.
  EXPECT_EQ(CreditWallet::Purchase("Cheap"), PurchaseResult::NotEnoughCredits);
  CreditWallet::AddCurrency("credits", 12);
  // 12 credits would cover the price of 5, so only the missing counter can be the reason for the
  // refusal.
  EXPECT_EQ(CreditWallet::Purchase("Locked"), PurchaseResult::RequirementNotMet);
  EXPECT_EQ(CreditWallet::GetCurrency("credits"), 12);
  EXPECT_FALSE(CreditWallet::IsOwned("Locked"));

  EXPECT_EQ(CreditWallet::Purchase("Cheap"), PurchaseResult::Bought);
  EXPECT_TRUE(CreditWallet::IsOwned("Cheap"));
  EXPECT_EQ(CreditWallet::GetCurrency("credits"), 7);
  // Buying again is refused before anything is charged: the balance stays at 12 - 5 = 7.
  EXPECT_EQ(CreditWallet::Purchase("Cheap"), PurchaseResult::AlreadyOwned);
  EXPECT_EQ(CreditWallet::GetCurrency("credits"), 7);

  // Brings the counter to exactly the 2 that "Locked" asks for, so the limit itself is enough.
  CreditWallet::AddPlayerData("lunder", 2);
  EXPECT_EQ(CreditWallet::Purchase("Locked"), PurchaseResult::Bought);
  EXPECT_EQ(CreditWallet::GetCurrency("credits"), 2);

  const auto events = trace.Events("wallet");
  ASSERT_FALSE(events.empty());
  // The balance read after the purchase leaves no event behind, so the purchase is still the last
  // one.
  const auto& last = events.back();
  EXPECT_EQ(last["op"], "purchase");
  EXPECT_EQ(last["id"], "Locked");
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
  // 20 earned, 4 spent and 5 paid for "Cheap" leave 11.
  EXPECT_EQ(CreditWallet::GetCurrency("credits"), 11);
  EXPECT_EQ(CreditWallet::GetPlayerData("lunder"), 2);
  // A counter never written gives an empty result, not zero.
  EXPECT_FALSE(CreditWallet::GetPlayerData("other"));
  EXPECT_TRUE(CreditWallet::IsOwned("Start"));
  EXPECT_TRUE(CreditWallet::IsOwned("Cheap"));
  // The counter has reached 2, which meets the requirement, but meeting it does not grant the
  // product; it has to be bought.
  EXPECT_FALSE(CreditWallet::IsOwned("Locked"));
  EXPECT_EQ(CreditWallet::Location(), dir_.file("wallet.sqlite"));
}

TEST_F(WalletTest, CatalogueKeepsFileOrderAndSkipsDuplicates) {
  // The file lists four entries; the second "Cheap" is dropped.
  ASSERT_EQ(CreditWallet::Products().size(), 3u);
  EXPECT_EQ(CreditWallet::Products()[1].ID, "Cheap");
  // The first entry of an ID wins, so its description and its price of 5 hold, not the later price
  // of 1.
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
  CreditWallet::Close();
  CreditWallet::Open(dir_.file("wallet.sqlite"), dir_.file("odd.json"));
  // 1e30 and 3000000000 exceed the int maximum of 2147483647, 2.5 has a fraction, and "Req" fails
  // on its requirement value. That entry is dropped whole; keeping it without its condition would
  // put it on sale to everyone.
  ASSERT_EQ(CreditWallet::Products().size(), 1u);
  EXPECT_EQ(CreditWallet::Products()[0].ID, "Fine");
  EXPECT_EQ(CreditWallet::Products()[0].price, 7);
}

// The shipped catalogue: the garment store and the runner rely on these facts.
TEST(ShippedCatalogue, HoldsBothDepartmentsWithTheStartingGarmentsOwned) {
  TempDir dir;
  CreditWallet::Open(dir.file("wallet.sqlite"), std::string(LUNDER_ASSET_DIR) + "/products.json");
  for (const char* folder : {"Arms", "Hands"}) {
    const auto items = CreditWallet::ProductsIn(folder);
    EXPECT_GE(items.size(), 6u) << folder;
    std::set<std::string> names;
    for (const auto& p : items) {
      // insert reports false in `second` when the description was already there, so this demands
      // unique descriptions within a folder.
      EXPECT_TRUE(names.insert(p.description).second) << p.description;
      EXPECT_GE(p.price, 0);
      // The game writes only the "lunder" counter; any other key could never be met.
      for (const auto& pair : p.requirement.pairs) EXPECT_EQ(pair.Key, "lunder") << p.ID;
      // A requirement and its label must come together: a condition without text could not be
      // explained to the player, and a text without a condition would mislead.
      EXPECT_EQ(p.requirement.pairs.empty(), p.requirement.label.empty()) << p.ID;
    }
  }
  EXPECT_EQ(CreditWallet::ProductsIn("Arms").front().description, "LeatherArms0");
  EXPECT_EQ(CreditWallet::ProductsIn("Hands").front().description, "HandsGloveFingerless0");
  EXPECT_TRUE(CreditWallet::IsOwned("LeatherArms0"));
  EXPECT_TRUE(CreditWallet::IsOwned("HandsGloveFingerless0"));
  int owned = 0;
  for (const auto& p : CreditWallet::Products()) owned += CreditWallet::IsOwned(p.ID);
  // Exactly the two garments checked above, one for each department, are owned in a new wallet.
  EXPECT_EQ(owned, 2);
  CreditWallet::Close();
}

// A backup tool or another program holding the file's write lock: play goes on, and what
// changed meanwhile reaches the file with the next change.
TEST_F(WalletTest, ChangesMadeWhileTheFileIsLockedElsewhereAreKeptAndStoredLater) {
  // Stored before the lock is taken and before the captures start, so it appears in neither the
  // events nor the errors counted below.
  CreditWallet::AddCurrency("credits", 10);
  TraceCapture trace;
  LogCapture errors;
  {
    ForeignWriteLock lock(dir_.file("wallet.sqlite"));
    // Calls answer from the wallet's current state even though the file cannot be written: 10 + 1
    // is 11, and the purchase below leaves 6.
    EXPECT_EQ(CreditWallet::AddCurrency("credits", 1), 11);
    EXPECT_EQ(CreditWallet::Purchase("Cheap"), PurchaseResult::Bought);
    EXPECT_EQ(CreditWallet::GetCurrency("credits"), 6);
    EXPECT_TRUE(CreditWallet::IsOwned("Cheap"));
    EXPECT_TRUE(CreditWallet::HasUnsavedChanges());
  }
  // One report for the whole busy spell, with the reason SQLite gave.
  ASSERT_EQ(errors.Messages(engine::LogType::Error).size(), 1u);
  // rfind with position 0 tests for a prefix. The message names the add, which was the first
  // change to fail; the purchase after it is not reported again.
  EXPECT_EQ(errors.Messages(engine::LogType::Error)[0].rfind("Wallet add failed: database is locked", 0), 0u) << errors.Messages(engine::LogType::Error)[0];
  const auto events = trace.Events("wallet");
  ASSERT_EQ(events.size(), 2u);
  // The default covers an event without the key, which is how a stored change looks.
  EXPECT_EQ(events[0].value("pending", false), true) << "the trace must not imply the change is on disk";

  // The lock is gone, so this unrelated change also carries the waiting credit and purchase into
  // the file.
  EXPECT_EQ(CreditWallet::AddPlayerData("lunder", 1), 1);
  EXPECT_FALSE(CreditWallet::HasUnsavedChanges());
  EXPECT_FALSE(trace.Events("wallet").back().contains("pending"));
  Reopen();
  EXPECT_EQ(CreditWallet::GetCurrency("credits"), 6);
  EXPECT_TRUE(CreditWallet::IsOwned("Cheap"));
  EXPECT_EQ(CreditWallet::GetPlayerData("lunder"), 1);
}

TEST_F(WalletTest, ChangesStillWaitingAtQuitAreStoredThen) {
  {
    ForeignWriteLock lock(dir_.file("wallet.sqlite"));
    LogCapture errors;
    // Cannot be stored while the lock is held, and no later change follows that would take it
    // along.
    CreditWallet::AddCurrency("credits", 4);
  }
  // True means that nothing is left waiting. The reopen then confirms it from the file.
  EXPECT_TRUE(CreditWallet::FlushAtExit());
  Reopen();
  EXPECT_EQ(CreditWallet::GetCurrency("credits"), 4);
}

// A database the wallet did not write, or an older layout: CREATE TABLE IF NOT EXISTS keeps
// the foreign table, so every change would fail on every run unless the file goes aside.
TEST_F(WalletTest, AFileWhoseTablesTheWalletCannotUseIsMovedAsideWithOneWarning) {
  // `why` is the reason expected within the wallet's warning, so its wording is part of what is
  // tested.
  struct Case {
    const char* name;
    const char* sql;
    const char* why;
  };
  const Case cases[] = {
      {"wrong-columns", "CREATE TABLE currencies (currency TEXT PRIMARY KEY, amount INTEGER);"
                        "INSERT INTO currencies VALUES ('credits', 50)", "table currencies has no column named id"},
      {"key-not-unique", "CREATE TABLE currencies (id TEXT, balance INTEGER)", "the key of table currencies is not id"},
      {"counters-without-value", "CREATE TABLE player_data (key TEXT PRIMARY KEY NOT NULL)",
       "table player_data has no column named value"},
  };
  for (const Case& c : cases) {
    const std::string path = dir_.file(std::string(c.name) + ".sqlite");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, c.sql, nullptr, nullptr, nullptr), SQLITE_OK) << c.name;
    // Closed before the wallet opens the same path, so this connection cannot hold the file.
    sqlite3_close(db);
    {
      LogCapture warnings;
      CreditWallet::Close();
      CreditWallet::Open(path, dir_.file("products.json"));
      std::vector<std::string> aboutTheFile;  // the catalogue's own warning aside
      // Opening also reads the catalogue, whose duplicate entry brings a warning of its own; only
      // messages that mention the database path count here.
      for (const std::string& m : warnings.Messages(engine::LogType::Warning))
        if (m.find(path) != std::string::npos) aboutTheFile.push_back(m);
      ASSERT_EQ(aboutTheFile.size(), 1u) << c.name;
      EXPECT_NE(aboutTheFile[0].find(c.why), std::string::npos) << aboutTheFile[0];
      EXPECT_NE(aboutTheFile[0].find("moved it to"), std::string::npos) << aboutTheFile[0];
    }
    // Starts after the move, since from here on the replacement file must work without a single
    // error.
    LogCapture errors;
    // The new file starts empty: the 50 credits in the first case's table are not taken over, so
    // the sum is 3 and not 53.
    EXPECT_EQ(CreditWallet::AddCurrency("credits", 3), 3) << c.name;
    EXPECT_EQ(CreditWallet::AddCurrency("credits", 2), 5) << c.name;
    CreditWallet::Close();
    // A second open of the same path must accept the replacement and find the 3 + 2 credits in it.
    CreditWallet::Open(path, dir_.file("products.json"));
    EXPECT_EQ(CreditWallet::GetCurrency("credits"), 5) << c.name;
    EXPECT_TRUE(CreditWallet::IsOwned("Start")) << c.name;
    EXPECT_EQ(errors.Messages(engine::LogType::Error), std::vector<std::string>{}) << c.name;
    int moved = 0;
    // The folder is shared by all cases, so the prefix includes the case name. A count of one also
    // shows that the second open moved nothing aside.
    for (auto& e : std::filesystem::directory_iterator(dir_.path()))
      moved += e.path().filename().string().rfind(std::string(c.name) + ".sqlite.corrupt-", 0) == 0;
    EXPECT_EQ(moved, 1) << c.name;
  }
}
