// The credit wallet on the platform's item store: balances, counters and owned items held
// in memory and written through, each operation in its own transaction; the catalogue read
// once from products.json.
#include "game/general/CreditWallet.h"

#include <climits>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/Debug.h"
#include "engine/InputFile.h"
#include "engine/Device.h"
#include "engine/GameObject.h"
#include "engine/Trace.h"
#include "engine/World.h"
#include "platform/ItemStore.h"

namespace VantorGames {
namespace {

// Works in long long and narrows last, so both bounds must themselves fit an int.
int Clamp(long long v, long long lo, long long hi) { return static_cast<int>(std::min(std::max(v, lo), hi)); }

// A whole number that fits an int. Converting a fraction or a number out of range would
// be undefined, so such an entry counts as malformed instead.
int WholeNumber(const nlohmann::json& j) {
  // The unsigned case is tested first because the library also reports unsigned numbers as
  // integers, and a huge one would wrap when read as signed. 5 passes here and -5 in the next
  // test; 5.0 and 3000000000 reach the throw.
  if (j.is_number_unsigned() && j.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT_MAX))
    return static_cast<int>(j.get<std::uint64_t>());
  if (j.is_number_integer() && !j.is_number_unsigned() && j.get<std::int64_t>() >= INT_MIN &&
      j.get<std::int64_t>() <= INT_MAX)
    return static_cast<int>(j.get<std::int64_t>());
  throw std::invalid_argument("expected a whole number within range, got " + j.dump());
}

// Reads the products in file order. An unreadable file or a wrong outer shape gives an empty list
// with a warning; a bad entry costs only that entry.
std::vector<ProductRecord> LoadCatalogue(const std::string& path) {
  std::vector<ProductRecord> out;
  std::string text, why;
  if (!engine::ReadInputFile(path, text, why)) {
    engine::Debug::LogWarning("Product catalogue not read from " + path + " (" + why + "); the wallet has no products");
    return out;
  }
  // With exceptions turned off, a syntax error yields a discarded value, which the next test
  // catches.
  nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object() || !doc.contains("products") || !doc["products"].is_array()) {
    engine::Debug::LogWarning("Product catalogue at " + path + " is not readable; the wallet has no products");
    return out;
  }
  std::set<std::string> ids;
  for (const auto& p : doc["products"]) {
    // The try sits inside the loop so that one malformed entry doesn't end the reading of the
    // rest.
    try {
      ProductRecord r;
      r.ID = p.at("ID").get<std::string>();
      r.description = p.value("description", r.ID);
      r.folder = p.value("folder", "");
      // A missing price means free, while a price that is present but not a whole number makes the
      // entry malformed.
      r.price = p.contains("price") ? WholeNumber(p.at("price")) : 0;
      r.ownedFromStart = p.value("ownedFromStart", false);
      if (p.contains("requirement")) {
        const auto& req = p["requirement"];
        r.requirement.label = req.value("label", "");
        // A pair without its Key or Value throws and the whole product is skipped, rather than
        // being offered with part of its requirement.
        for (const auto& pair : req.value("pairs", nlohmann::json::array()))
          r.requirement.pairs.push_back({pair.at("Key").get<std::string>(), WholeNumber(pair.at("Value"))});
      }
      // A tint with fewer than three numbers is ignored and the record keeps its default; with
      // exactly three, the fourth component becomes 1.
      if (p.contains("tint") && p["tint"].is_array() && p["tint"].size() >= 3) {
        const auto& t = p["tint"];
        r.tint = {t[0].get<float>(), t[1].get<float>(), t[2].get<float>(), t.size() > 3 ? t[3].get<float>() : 1.f};
      }
      // The insert comes last, so an entry refused for an empty ID or a negative price doesn't
      // claim its ID. Of two valid entries with the same ID, the first wins.
      if (r.ID.empty() || r.price < 0 || !ids.insert(r.ID).second) {
        engine::Debug::LogWarning("Product catalogue: skipped an entry with an empty, duplicate or negative-priced ID '" +
                                  r.ID + "'");
        continue;
      }
      out.push_back(std::move(r));
    } catch (const std::exception& e) {
      engine::Debug::LogWarning(std::string("Product catalogue: skipped a malformed entry: ") + e.what());
    }
  }
  return out;
}

// The catalogue and the store of what the player has. Every operation holds the lock, so
// a check and the change it allows (a purchase) are one step.
struct Wallet {
  // Recursive because operations call each other with the lock held: Purchase, for one, calls
  // FindProduct and IsRequirementMet, which lock again.
  std::recursive_mutex mutex;
  // While false, the next operation that goes through Ready opens the wallet.
  bool opened = false;
  platform::ItemStore store{"wallet"};
  std::vector<ProductRecord> products;
};

Wallet& wallet() {
  static Wallet w;
  return w;
}

// Lets go of everything without writing. Open and Close call StoreBeforeClosing first, so that
// waiting changes get their last try.
void Reset(Wallet& w) {
  w.store.Close();
  w.products.clear();
  w.opened = false;
}

// The catalogue is loaded first because the grants below are taken from it, and the store has to
// be open before it can receive them.
void OpenLocked(Wallet& w, const std::string& databasePath, const std::string& cataloguePath) {
  Reset(w);
  w.products = LoadCatalogue(cataloguePath);
  w.store.Open(databasePath);
  w.opened = true;
  // Runs at each opening, not only for a new wallet, so a product later marked as owned from the
  // start also reaches players who already have a store.
  for (const ProductRecord& p : w.products)
    if (p.ownedFromStart) w.store.Own(p.ID);
  // One store call for all the grants together.
  w.store.StorePatiently("grant");
}

// The wallet, opened on first use from the host's folders.
Wallet& Ready() {
  // The caller must hold the mutex: the test of opened and the opening itself are not guarded
  // here.
  Wallet& w = wallet();
  if (!w.opened) {
    const std::string data = engine::Application::persistentDataPath();
    std::string assets = engine::Application::streamingAssetsPath();
    if (assets.empty()) assets = "assets";
    // An empty data folder is not joined with the file name, which would give a file relative to
    // the working directory; ":memory:" is passed instead.
    OpenLocked(w, data.empty() ? ":memory:" : (std::filesystem::path(data) / kWalletFileName).string(),
               (std::filesystem::path(assets) / "products.json").string());
  }
  return w;
}

// `stored` false: the change is held in memory until the file takes it.
void TraceOp(std::string_view op, const std::string& id, long long amount, const nlohmann::ordered_json& result,
             bool stored = true) {
  // Leaves before building the JSON, so an operation costs little when tracing is off.
  if (!engine::Trace::Enabled()) return;
  nlohmann::ordered_json fields{{"op", op}, {"id", id}, {"amount", amount}, {"result", result}};
  // Say so rather than imply the change is on disk.
  if (!stored) fields["pending"] = true;
  engine::Trace::Emit("wallet", fields);
}

}  // namespace

std::string_view PurchaseResultName(PurchaseResult r) {
  switch (r) {
    case PurchaseResult::Bought: return "bought";
    case PurchaseResult::AlreadyOwned: return "already-owned";
    case PurchaseResult::RequirementNotMet: return "requirement-not-met";
    case PurchaseResult::NotEnoughCredits: return "not-enough-credits";
    case PurchaseResult::UnknownProduct: return "unknown-product";
  }
  // Reached only by a value outside the enumerators, which a cast could produce.
  return "unknown-product";
}

// ---------------------------------------------------------------------------------------
// Host
// ---------------------------------------------------------------------------------------

namespace {
// Before the wallet lets go of its file: what still waits gets a patient last try.
bool StoreBeforeClosing(Wallet& w) { return !w.opened || w.store.StoreBeforeClosing(); }
}  // namespace

void CreditWallet::Open(const std::string& databasePath, const std::string& cataloguePath) {
  Wallet& w = wallet();
  std::lock_guard lock(w.mutex);
  // Changes waiting in the previous store get their last try before OpenLocked resets it.
  StoreBeforeClosing(w);
  OpenLocked(w, databasePath, cataloguePath);
}

// A wallet that was not opened has nothing to write, so this returns true without opening it. It
// makes a plain store attempt, where FlushAtExit uses the patient one.
bool CreditWallet::Flush() {
  Wallet& w = wallet();
  std::lock_guard lock(w.mutex);
  return !w.opened || w.store.Store("store");
}

bool CreditWallet::FlushAtExit() {
  Wallet& w = wallet();
  std::lock_guard lock(w.mutex);
  return StoreBeforeClosing(w);
}

bool CreditWallet::HasUnsavedChanges() {
  Wallet& w = wallet();
  std::lock_guard lock(w.mutex);
  return w.store.HasUnsavedChanges();
}

// A later operation opens the wallet again through Ready, from the host's folders and not from
// paths once given to Open.
void CreditWallet::Close() {
  Wallet& w = wallet();
  std::lock_guard lock(w.mutex);
  StoreBeforeClosing(w);
  Reset(w);
}

// Goes through Ready, so asking for the location opens the wallet if needed.
std::string CreditWallet::Location() {
  Wallet& w = wallet();
  std::lock_guard lock(w.mutex);
  return Ready().store.Location();
}

// ---------------------------------------------------------------------------------------
// Currency and counters
// ---------------------------------------------------------------------------------------

int CreditWallet::GetCurrency(const std::string& currencyId) {
  Wallet& w = wallet();
  std::lock_guard lock(w.mutex);
  // A balance outside the int range is reported as the nearer end, and a negative one as 0.
  return Clamp(Ready().store.Balance(currencyId), 0, INT_MAX);
}

int CreditWallet::AddCurrency(const std::string& currencyId, int amount) {
  Wallet& w = wallet();
  std::lock_guard lock(w.mutex);
  Ready();
  // A negative amount takes credits away but stops at 0: a balance of 3 and an amount of -5 give
  // 0, while the trace still shows -5.
  const int after = Clamp(w.store.Balance(currencyId) + amount, 0, INT_MAX);
  w.store.SetBalance(currencyId, after);
  // The balance in memory has already changed. If the store call fails, the trace marks the change
  // as pending and the caller still gets the new balance.
  TraceOp("add", currencyId, amount, after, w.store.Store("add"));
  return after;
}

bool CreditWallet::SpendCurrency(const std::string& currencyId, int price) {
  Wallet& w = wallet();
  std::lock_guard lock(w.mutex);
  Ready();
  const long long balance = w.store.Balance(currencyId);
  // A negative price is refused because subtracting it would add credits. A price equal to the
  // balance passes and leaves 0.
  if (price < 0 || balance < price) {
    TraceOp("spend", currencyId, price, false);
    return false;
  }
  w.store.SetBalance(currencyId, balance - price);
  TraceOp("spend", currencyId, price, true, w.store.Store("spend"));
  return true;
}

int CreditWallet::AddPlayerData(const std::string& key, int amount) {
  Wallet& w = wallet();
  std::lock_guard lock(w.mutex);
  Ready();
  // A missing counter starts from 0. Unlike a balance, a counter may go below zero, so the clamp
  // only keeps it within an int.
  const int after = Clamp(w.store.Counter(key).value_or(0) + amount, INT_MIN, INT_MAX);
  w.store.SetCounter(key, after);
  TraceOp("add-data", key, amount, after, w.store.Store("add-data"));
  return after;
}

std::optional<int> CreditWallet::GetPlayerData(const std::string& key) {
  Wallet& w = wallet();
  std::lock_guard lock(w.mutex);
  const std::optional<long long> value = Ready().store.Counter(key);
  // Keeps a counter that was never set apart from one that stands at 0.
  if (!value) return std::nullopt;
  return Clamp(*value, INT_MIN, INT_MAX);
}

// Every pair must hold, so a requirement without pairs is met. A counter that doesn't exist fails
// its pair even when the needed value is 0.
bool CreditWallet::IsRequirementMet(const Requirement& requirement) {
  Wallet& w = wallet();
  std::lock_guard lock(w.mutex);
  const platform::ItemStore& store = Ready().store;
  for (const RequirementPair& p : requirement.pairs) {
    const std::optional<long long> value = store.Counter(p.Key);
    if (!value || *value < p.Value) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------
// Products
// ---------------------------------------------------------------------------------------

bool CreditWallet::IsOwned(const std::string& productId) {
  Wallet& w = wallet();
  std::lock_guard lock(w.mutex);
  return Ready().store.Owns(productId);
}

// The reference is to the wallet's own list, which Open and Close clear and refill or empty; don't
// keep it, or pointers into it, across them.
const std::vector<ProductRecord>& CreditWallet::Products() {
  Wallet& w = wallet();
  std::lock_guard lock(w.mutex);
  return Ready().products;
}

// Compares IDs one by one, which loading has made unique. The pointer has the same lifetime as the
// list from Products.
const ProductRecord* CreditWallet::FindProduct(std::string_view productId) {
  Wallet& w = wallet();
  std::lock_guard lock(w.mutex);
  for (const ProductRecord& p : Ready().products)
    if (p.ID == productId) return &p;
  return nullptr;
}

// Returns copies, so the result outlasts a later Open or Close.
std::vector<ProductRecord> CreditWallet::ProductsIn(std::string_view folder) {
  Wallet& w = wallet();
  std::lock_guard lock(w.mutex);
  std::vector<ProductRecord> out;
  for (const ProductRecord& p : Ready().products)
    if (p.folder == folder) out.push_back(p);
  return out;
}

// The checks run in a fixed order and the first that fails names the result. The lock is held
// throughout, so the balance can't change between the check and the payment.
PurchaseResult CreditWallet::Purchase(const std::string& productId) {
  Wallet& w = wallet();
  std::lock_guard lock(w.mutex);
  Ready();
  const ProductRecord* product = FindProduct(productId);
  // Each way out passes through here so that refusals are traced too. They keep stored at true,
  // having changed nothing; an unknown product is traced with amount 0.
  auto finish = [&](PurchaseResult r, bool stored = true) {
    TraceOp("purchase", productId, product ? product->price : 0, PurchaseResultName(r), stored);
    return r;
  };
  if (!product) return finish(PurchaseResult::UnknownProduct);
  // Asked before requirement and credits, so an owned product reports as owned even when the
  // player could no longer afford it.
  if (w.store.Owns(productId)) return finish(PurchaseResult::AlreadyOwned);
  if (!IsRequirementMet(product->requirement)) return finish(PurchaseResult::RequirementNotMet);
  const long long balance = w.store.Balance(kCredits);
  // Only a smaller balance is refused: 50 credits buy a product priced 50 and leave 0.
  if (balance < product->price) return finish(PurchaseResult::NotEnoughCredits);
  // Both rows go in one transaction, so a purchase is never stored half-applied.
  w.store.SetBalance(kCredits, balance - product->price);
  w.store.Own(productId);
  return finish(PurchaseResult::Bought, w.store.Store("purchase"));
}

// ---------------------------------------------------------------------------------------
// Item views
// ---------------------------------------------------------------------------------------

void CreditWallet::RefreshItems() {
  engine::World* world = engine::World::Current();
  if (!world) return;
  // The true takes in inactive items as well, so a hidden one is already up to date when it is
  // shown.
  for (IAPItem* item : world->FindObjectsOfType<IAPItem>(true)) item->Redraw();
}

// Sets only the identity and the text; price, ownership and affordability arrive with Redraw.
void IAPItem::Initialise(const ProductRecord& record) {
  productId_ = record.ID;
  description_ = record.description;
  OnDescriptionChanged(description_);
}

// Gathers the state afresh from the wallet at each call, so the item holds no copy that could go
// stale.
void IAPItem::Redraw() {
  ItemState state;
  state.owned = CreditWallet::IsOwned(productId_);
  // For an ID that isn't in the catalogue, price and requirementMet keep their ItemState defaults,
  // while ownership still comes from the store.
  if (const ProductRecord* p = CreditWallet::FindProduct(productId_)) {
    state.price = p->price;
    state.requirementMet = CreditWallet::IsRequirementMet(p->requirement);
  }
  // Has to follow the lookup, as it compares against the price set there.
  state.affordable = CreditWallet::GetCurrency(CreditWallet::kCredits) >= state.price;
  OnRedraw(state);
}

bool IAPItem::Buy() {
  const bool bought = CreditWallet::Purchase(productId_) == PurchaseResult::Bought;
  // Redraws every item, not just this one, because a purchase changes what the others can cost:
  // with 10 credits and two items at 8, buying one leaves 2 and the other is no longer affordable.
  // A refused purchase redraws as well.
  CreditWallet::RefreshItems();
  return bought;
}

}  // namespace VantorGames
