// Fuzz target: the product catalogue (assets/products.json) as the wallet loads it, then
// every product looked up, its requirement checked and bought, against an in-memory store.
#include <set>
#include <string>

#include "FuzzSupport.h"
#include "game/general/CreditWallet.h"

using namespace VantorGames;

namespace {
// Made once in LLVMFuzzerInitialize and kept for the life of the process: each Write truncates and
// refills the same descriptor, so the path stays the same from input to input.
lunder_fuzz::InputFile* g_file = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  lunder_fuzz::QuietLog();
  g_file = new lunder_fuzz::InputFile();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CreditWallet::Open(":memory:", g_file->Write(lunder_fuzz::AsText(data, size)));
  // One balance serves the whole catalogue, so later products can find it spent. With prices of
  // 600 and 500, buying the first leaves 400, and the second must then be refused with the 400
  // still there.
  CreditWallet::AddCurrency(CreditWallet::kCredits, 1000);
  CreditWallet::AddPlayerData("loops", 25);

  std::set<std::string> ids;
  for (const ProductRecord& p : CreditWallet::Products()) {
    // The loader promises what the shops rely on.
    FUZZ_CHECK(!p.ID.empty(), "every product has an ID");
    FUZZ_CHECK(ids.insert(p.ID).second, "IDs are unique");
    FUZZ_CHECK(p.price >= 0, "prices are not negative");
    FUZZ_CHECK(CreditWallet::FindProduct(p.ID) != nullptr, "every product can be found");
    (void)CreditWallet::ProductsIn(p.folder);
    // Requirement, balance and ownership are read before Purchase, since a purchase changes the
    // last two and the checks below need the state it started from.
    const bool met = CreditWallet::IsRequirementMet(p.requirement);
    const int before = CreditWallet::GetCurrency(CreditWallet::kCredits);
    const bool owned = CreditWallet::IsOwned(p.ID);
    const PurchaseResult r = CreditWallet::Purchase(p.ID);
    const int after = CreditWallet::GetCurrency(CreditWallet::kCredits);
    if (r == PurchaseResult::Bought) {
      FUZZ_CHECK(!owned && met && before - after == p.price, "a purchase takes exactly the price");
      FUZZ_CHECK(CreditWallet::IsOwned(p.ID), "a bought product is owned");
    } else {
      FUZZ_CHECK(before == after, "a refused purchase takes nothing");
    }
    FUZZ_CHECK(after >= 0, "the balance never goes below zero");
  }
  CreditWallet::Close();
  return 0;
}
