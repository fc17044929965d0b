// The credit wallet on SQLite: balances, counters and owned items held in memory and written
// through, each operation in its own immediate transaction; the catalogue read once from
// products.json.
#include "platform/CreditWallet.h"

#include <climits>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "../storage/SqliteFile.h"
#include "engine/Debug.h"
#include "engine/InputFile.h"
#include "engine/Device.h"
#include "engine/GameObject.h"
#include "engine/Trace.h"
#include "engine/World.h"

namespace VantorGames {
namespace {

namespace sqlite = platform::sqlite;

// Keeps a player's currencies, counters and owned products in memory and copies each change to a
// SQLite file, with prices and unlock rules read from a JSON catalogue. The public calls take one
// recursive mutex, and most go through Ready, which opens the wallet on first use. A change
// updates its map, marks the key dirty and calls Store, which writes the dirty rows together and
// keeps the marks if that fails. Open and Close give waiting rows a last try before the state is
// dropped. The item views hold just a product ID and description and ask the wallet again at each
// redraw.
constexpr std::string_view kSchema =
    "CREATE TABLE IF NOT EXISTS currencies (id TEXT PRIMARY KEY NOT NULL,"
    " balance INTEGER NOT NULL CHECK (balance >= 0));"
    "CREATE TABLE IF NOT EXISTS player_data (key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS owned_items (product_id TEXT PRIMARY KEY NOT NULL)";

// Sums are made in long long and cut back here, so an int result cannot wrap: INT_MAX plus 5 stays
// INT_MAX, and with a lower bound of 0 a sum of -20 becomes 0.
int Clamp(long long v, long long lo, long long hi) { return static_cast<int>(std::min(std::max(v, lo), hi)); }

// A whole number that fits an int. Converting a fraction or a number out of range would
// be undefined, so such an entry counts as malformed instead.
int WholeNumber(const nlohmann::json& j) {
  // The parser stores non-negative whole numbers as unsigned, so this branch takes ordinary
  // prices, and comparing as uint64 keeps huge values from wrapping before the check.
  if (j.is_number_unsigned() && j.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT_MAX))
    return static_cast<int>(j.get<std::uint64_t>());
  // is_number_integer is also true for unsigned values, so they are excluded here. 3000000000
  // fails the first test, skips this one and throws, while -5 is accepted.
  if (j.is_number_integer() && !j.is_number_unsigned() && j.get<std::int64_t>() >= INT_MIN &&
      j.get<std::int64_t>() <= INT_MAX)
    return static_cast<int>(j.get<std::int64_t>());
  // LoadCatalogue catches this per entry, so one bad number costs that product and not the whole
  // catalogue. 2.0 ends up here too, because it is stored as a float.
  throw std::invalid_argument("expected a whole number within range, got " + j.dump());
}

// Problems are logged, not thrown: an unreadable file or a wrong outer shape gives an empty list,
// and a bad entry is left out while the rest load in file order.
std::vector<ProductRecord> LoadCatalogue(const std::string& path) {
  std::vector<ProductRecord> out;
  std::string text, why;
  if (!engine::ReadInputFile(path, text, why)) {
    engine::Debug::LogWarning("Product catalogue not read from " + path + " (" + why + "); the wallet has no products");
    return out;
  }
  // With exceptions turned off, a syntax error comes back as a discarded value, which the next
  // check has to test first.
  nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object() || !doc.contains("products") || !doc["products"].is_array()) {
    engine::Debug::LogWarning("Product catalogue at " + path + " is not readable; the wallet has no products");
    return out;
  }
  std::set<std::string> ids;
  for (const auto& p : doc["products"]) {
    // at(), get() and value() throw on a missing key or a wrong type, including when the entry is
    // not an object. The record is local to the try, so a half-filled one never reaches the list.
    try {
      ProductRecord r;
      r.ID = p.at("ID").get<std::string>();
      r.description = p.value("description", r.ID);
      r.folder = p.value("folder", "");
      // A missing price means free, but a price that is present and malformed rejects the entry,
      // so a typo cannot give a product away.
      r.price = p.contains("price") ? WholeNumber(p.at("price")) : 0;
      r.ownedFromStart = p.value("ownedFromStart", false);
      if (p.contains("requirement")) {
        const auto& req = p["requirement"];
        r.requirement.label = req.value("label", "");
        for (const auto& pair : req.value("pairs", nlohmann::json::array()))
          r.requirement.pairs.push_back({pair.at("Key").get<std::string>(), WholeNumber(pair.at("Value"))});
      }
      // A tint with fewer than three numbers is ignored and the record keeps its default. With
      // exactly three, the fourth component becomes 1.
      if (p.contains("tint") && p["tint"].is_array() && p["tint"].size() >= 3) {
        const auto& t = p["tint"];
        r.tint = {t[0].get<float>(), t[1].get<float>(), t[2].get<float>(), t.size() > 3 ? t[3].get<float>() : 1.f};
      }
      // The ID is inserted last, after the other tests pass, so a rejected negative-priced entry
      // does not claim its ID and a later good entry may still use it. Of two valid entries with
      // one ID, the first wins.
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

// The wallet's state lives in memory and every change is written through to the file at
// once, in one transaction per operation. Only this process writes the file while it runs
// (one game per data folder), so the rows it writes are the rows it holds. A write that
// fails (another process holding the lock, a full disk) leaves the change in memory, marked
// dirty, and the next change or the flush at quit writes it with its own: the game never
// waits more than a few milliseconds on the file and no change is dropped while it runs.
struct Wallet {
  // Recursive because public methods call each other while holding it: Purchase calls FindProduct
  // and IsRequirementMet, which lock again.
  std::recursive_mutex mutex;
  // Stays true for a wallet running from memory, so a database that failed to open is not tried
  // again on each call.
  bool opened = false;
  std::unique_ptr<sqlite::Connection> connection;  // null: this launch runs from memory
  std::string location;
  std::vector<ProductRecord> products;
  std::map<std::string, long long, std::less<>> balances;
  std::map<std::string, long long, std::less<>> counters;
  std::set<std::string, std::less<>> owned;
  // These hold keys, not values. Store reads the current value when it writes, so several changes
  // to one row during a failure end up as a single write of the latest.
  std::set<std::string> dirtyBalances, dirtyCounters, dirtyOwned;
  bool failing = false;  // the last write failed and was logged
};

Wallet& wallet() {
  static Wallet w;
  return w;
}

// Drops unsaved changes along with everything else, so Open and Close call StoreBeforeClosing
// first. With opened false again, the next call through Ready opens the default wallet.
void Reset(Wallet& w) {
  w.connection.reset();
  w.products.clear();
  w.location.clear();
  w.balances.clear();
  w.counters.clear();
  w.owned.clear();
  w.dirtyBalances.clear();
  w.dirtyCounters.clear();
  w.dirtyOwned.clear();
  w.failing = false;
  w.opened = false;
}

bool Dirty(const Wallet& w) { return !w.dirtyBalances.empty() || !w.dirtyCounters.empty() || !w.dirtyOwned.empty(); }

// The table and column names have to stay in step with kSchema and with the statements in
// LoadState and Store.
const std::vector<sqlite::TableShape> kShape = {{"currencies", {"id", "balance"}},
                                                {"player_data", {"key", "value"}},
                                                {"owned_items", {"product_id"}}};

// Clears the maps first, so rows from an earlier read cannot mix in. It returns true only when all
// three queries run to their end; after a failure the maps may be partly filled, and OpenLocked
// empties them if no connection results.
bool LoadState(Wallet& w, sqlite3* db) {
  w.balances.clear();
  w.counters.clear();
  w.owned.clear();
  auto rows = [db](std::string_view sql, const std::function<void(sqlite::Statement&)>& take) {
    sqlite::Statement s(db, sql);
    if (!s.ok()) return false;
    int rc;
    while ((rc = s.Step()) == SQLITE_ROW) take(s);
    // The loop also ends on an error, so anything but SQLITE_DONE means the rows are incomplete.
    return rc == SQLITE_DONE;
  };
  return rows("SELECT id, balance FROM currencies", [&](sqlite::Statement& s) { w.balances[s.Text(0)] = s.Int(1); }) &&
         rows("SELECT key, value FROM player_data", [&](sqlite::Statement& s) { w.counters[s.Text(0)] = s.Int(1); }) &&
         rows("SELECT product_id FROM owned_items", [&](sqlite::Statement& s) { w.owned.insert(s.Text(0)); });
}

void LogStoreFailure(std::string_view op, const std::string& why) {
  engine::Debug::LogError("Wallet " + std::string(op) + " failed: " + why +
                          "; the change is kept and stored with the next one");
}

// Writes every dirty row in one transaction. True when the file now holds the wallet's state
// (or there is no file); false when the change waits for the next write.
bool Store(Wallet& w, std::string_view op, std::chrono::milliseconds patience = sqlite::kFrameBusyTimeout) {
  // Without a file there is nothing to wait for. Clearing the marks keeps HasUnsavedChanges false
  // for a wallet in memory.
  if (!w.connection) {
    w.dirtyBalances.clear();
    w.dirtyCounters.clear();
    w.dirtyOwned.clear();
    return true;
  }
  if (!Dirty(w)) return true;
  sqlite3* db = w.connection->db;
  // An empty string means the transaction succeeded; otherwise it carries the reason. The callback
  // returns false at the first statement that fails.
  const std::string why = sqlite::WriteTransaction(db, patience, [&] {
    sqlite::Statement balance(db, "INSERT OR REPLACE INTO currencies (id, balance) VALUES (?, ?)");
    sqlite::Statement data(db, "INSERT OR REPLACE INTO player_data (key, value) VALUES (?, ?)");
    sqlite::Statement own(db, "INSERT OR IGNORE INTO owned_items (product_id) VALUES (?)");
    if (!balance.ok() || !data.ok() || !own.ok()) return false;
    for (const std::string& id : w.dirtyBalances) {
      // A statement has to be reset after a step before it can be bound and run for the next row.
      balance.Reset();
      if (balance.Bind(1, id).Bind(2, static_cast<std::int64_t>(w.balances[id])).Step() != SQLITE_DONE) return false;
    }
    for (const std::string& key : w.dirtyCounters) {
      data.Reset();
      if (data.Bind(1, key).Bind(2, static_cast<std::int64_t>(w.counters[key])).Step() != SQLITE_DONE) return false;
    }
    for (const std::string& id : w.dirtyOwned) {
      own.Reset();
      if (own.Bind(1, id).Step() != SQLITE_DONE) return false;
    }
    return true;
  });
  if (!why.empty()) {
    // A run of failures is logged once, at its start. The flag drops at the next successful write,
    // which also logs the recovery.
    if (!w.failing) LogStoreFailure(op, why);
    w.failing = true;
    return false;
  }
  if (w.failing) engine::Debug::Log("Wallet changes stored again after a failed write");
  w.failing = false;
  // The marks are cleared only after success, so a failed write leaves each row queued for the
  // next one.
  w.dirtyBalances.clear();
  w.dirtyCounters.clear();
  w.dirtyOwned.clear();
  return true;
}

// The caller holds the mutex and has already stored what the previous wallet had waiting, since
// Reset discards it. The catalogue is loaded before the starting items are granted because the
// grants come from it.
void OpenLocked(Wallet& w, const std::string& databasePath, const std::string& cataloguePath) {
  Reset(w);
  w.products = LoadCatalogue(cataloguePath);
  if (databasePath != ":memory:") {
    std::error_code ec;
    const auto folder = std::filesystem::path(databasePath).parent_path();
    // The error code keeps this call from throwing. A folder that could not be made is left for
    // the open that follows to run into.
    if (!folder.empty()) std::filesystem::create_directories(folder, ec);
    // The wallet still works when the file cannot be used; nothing is written over it.
    auto opened = sqlite::Open(databasePath, kSchema, kShape, [&w](sqlite3* db) { return LoadState(w, db); }, "wallet");
    w.connection = std::move(opened.connection);
  }
  // A failed load may have left some rows behind, so a wallet without a file starts empty rather
  // than with part of a state.
  if (!w.connection) {
    w.balances.clear();
    w.counters.clear();
    w.owned.clear();
  }
  w.location = w.connection ? databasePath : "memory";
  w.opened = true;
  for (const ProductRecord& p : w.products)
    if (p.ownedFromStart && w.owned.insert(p.ID).second) w.dirtyOwned.insert(p.ID);
  // Only products not already owned were marked, so a later launch with the same catalogue usually
  // has nothing to write here. A failure leaves the grants dirty for the next store.
  Store(w, "grant", sqlite::kPatientBusyTimeout);
}

// The wallet, opened on first use from the host's folders.
Wallet& Ready() {
  // The caller must hold the mutex. It does not lock by itself.
  Wallet& w = wallet();
  if (!w.opened) {
    const std::string data = engine::Application::persistentDataPath();
    std::string assets = engine::Application::streamingAssetsPath();
    if (assets.empty()) assets = "assets";
    // With no data folder the wallet runs from memory, and nothing is kept after it closes.
    OpenLocked(w, data.empty() ? ":memory:" : (std::filesystem::path(data) / platform::kWalletFileName).string(),
               (std::filesystem::path(assets) / "products.json").string());
  }
  return w;
}

// An absent key reads as 0 and is not inserted, so asking for a balance creates no row.
long long Get(const std::map<std::string, long long, std::less<>>& rows, std::string_view key) {
  auto it = rows.find(key);
  return it == rows.end() ? 0 : it->second;
}

// `stored` false: the change is held in memory until the file takes it.
void TraceOp(std::string_view op, const std::string& id, long long amount, const nlohmann::ordered_json& result,
             bool stored = true) {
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
  // Reached when the value matches none of the enumerators, as a cast from an int could produce.
  return "unknown-product";
}

// ---------------------------------------------------------------------------------------
// Host
// ---------------------------------------------------------------------------------------

namespace {
// Before the wallet lets go of its file: what still waits gets a patient last try.
bool StoreBeforeClosing(Wallet& w) {
  // A wallet that was never opened is left closed, so quitting does not create a file.
  if (!w.opened || !Dirty(w)) return true;
  if (Store(w, "store at quit", sqlite::kPatientBusyTimeout)) return true;
  engine::Debug::LogError("Wallet changes could not be stored before closing the wallet; they are lost");
  return false;
}
}  // namespace

// Also replaces a wallet that is already open. References and pointers from Products and
// FindProduct stop being valid here, as they do at Close.
void CreditWallet::Open(const std::string& databasePath, const std::string& cataloguePath) {
  Wallet& w = wallet();
  std::lock_guard lock(w.mutex);
  StoreBeforeClosing(w);
  OpenLocked(w, databasePath, cataloguePath);
}

bool CreditWallet::Flush() {
  Wallet& w = wallet();
  std::lock_guard lock(w.mutex);
  // Uses the short default wait, suited to calls during play. FlushAtExit waits longer and logs
  // the loss if the write still fails.
  return !w.opened || Store(w, "store");
}

bool CreditWallet::FlushAtExit() {
  Wallet& w = wallet();
  std::lock_guard lock(w.mutex);
  return StoreBeforeClosing(w);
}

bool CreditWallet::HasUnsavedChanges() {
  Wallet& w = wallet();
  std::lock_guard lock(w.mutex);
  return Dirty(w);
}

void CreditWallet::Close() {
  Wallet& w = wallet();
  std::lock_guard lock(w.mutex);
  StoreBeforeClosing(w);
  Reset(w);
}

std::string CreditWallet::Location() {
  Wallet& w = wallet();
  std::lock_guard lock(w.mutex);
  return Ready().location;
}

// ---------------------------------------------------------------------------------------
// Currency and counters
// ---------------------------------------------------------------------------------------

int CreditWallet::GetCurrency(const std::string& currencyId) {
  Wallet& w = wallet();
  std::lock_guard lock(w.mutex);
  return Clamp(Get(Ready().balances, currencyId), 0, INT_MAX);
}

// A negative amount takes away but stops at zero: 30 and -50 leaves 0, not a refusal.
// SpendCurrency is the call that refuses.
int CreditWallet::AddCurrency(const std::string& currencyId, int amount) {
  Wallet& w = wallet();
  std::lock_guard lock(w.mutex);
  Ready();
  const int after = Clamp(Get(w.balances, currencyId) + amount, 0, INT_MAX);
  w.balances[currencyId] = after;
  w.dirtyBalances.insert(currencyId);
  // Store is evaluated as an argument, before TraceOp runs, so the write happens even when tracing
  // is off.
  TraceOp("add", currencyId, amount, after, Store(w, "add"));
  return after;
}

bool CreditWallet::SpendCurrency(const std::string& currencyId, int price) {
  Wallet& w = wallet();
  std::lock_guard lock(w.mutex);
  Ready();
  const long long balance = Get(w.balances, currencyId);
  // A negative price is refused because subtracting it would add credits. A balance equal to the
  // price is enough and leaves 0.
  if (price < 0 || balance < price) {
    TraceOp("spend", currencyId, price, false);
    return false;
  }
  w.balances[currencyId] = balance - price;
  w.dirtyBalances.insert(currencyId);
  TraceOp("spend", currencyId, price, true, Store(w, "spend"));
  return true;
}

int CreditWallet::AddPlayerData(const std::string& key, int amount) {
  Wallet& w = wallet();
  std::lock_guard lock(w.mutex);
  Ready();
  const int after = Clamp(Get(w.counters, key) + amount, INT_MIN, INT_MAX);
  w.counters[key] = after;
  w.dirtyCounters.insert(key);
  TraceOp("add-data", key, amount, after, Store(w, "add-data"));
  return after;
}

// An empty optional means the counter was never set, which callers can tell apart from a stored 0.
std::optional<int> CreditWallet::GetPlayerData(const std::string& key) {
  Wallet& w = wallet();
  std::lock_guard lock(w.mutex);
  const auto& counters = Ready().counters;
  auto it = counters.find(key);
  if (it == counters.end()) return std::nullopt;
  return Clamp(it->second, INT_MIN, INT_MAX);
}

bool CreditWallet::IsRequirementMet(const Requirement& requirement) {
  Wallet& w = wallet();
  std::lock_guard lock(w.mutex);
  const auto& counters = Ready().counters;
  for (const RequirementPair& p : requirement.pairs) {
    auto it = counters.find(p.Key);
    // A counter that was never set fails even a requirement of 0. Reaching the value exactly is
    // enough, and a requirement without pairs is met.
    if (it == counters.end() || it->second < p.Value) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------
// Products
// ---------------------------------------------------------------------------------------

bool CreditWallet::IsOwned(const std::string& productId) {
  Wallet& w = wallet();
  std::lock_guard lock(w.mutex);
  return Ready().owned.count(productId) > 0;
}

const std::vector<ProductRecord>& CreditWallet::Products() {
  Wallet& w = wallet();
  std::lock_guard lock(w.mutex);
  return Ready().products;
}

// The pointer leads into the wallet's own list, so copy the record if it must outlast the next
// Open or Close. An unknown ID gives null.
const ProductRecord* CreditWallet::FindProduct(std::string_view productId) {
  Wallet& w = wallet();
  std::lock_guard lock(w.mutex);
  for (const ProductRecord& p : Ready().products)
    if (p.ID == productId) return &p;
  return nullptr;
}

std::vector<ProductRecord> CreditWallet::ProductsIn(std::string_view folder) {
  Wallet& w = wallet();
  std::lock_guard lock(w.mutex);
  std::vector<ProductRecord> out;
  for (const ProductRecord& p : Ready().products)
    if (p.folder == folder) out.push_back(p);
  return out;
}

// The checks run from unknown product to missing credits and the first that fails is the answer,
// so an owned item reports already-owned even when the balance is too low. Nothing changes until
// all have passed.
PurchaseResult CreditWallet::Purchase(const std::string& productId) {
  Wallet& w = wallet();
  std::lock_guard lock(w.mutex);
  Ready();
  const ProductRecord* product = FindProduct(productId);
  // Each way out goes through here, so refusals are traced like purchases. An unknown product is
  // traced with amount 0.
  auto finish = [&](PurchaseResult r, bool stored = true) {
    TraceOp("purchase", productId, product ? product->price : 0, PurchaseResultName(r), stored);
    return r;
  };
  if (!product) return finish(PurchaseResult::UnknownProduct);
  if (w.owned.count(productId)) return finish(PurchaseResult::AlreadyOwned);
  if (!IsRequirementMet(product->requirement)) return finish(PurchaseResult::RequirementNotMet);
  const long long balance = Get(w.balances, kCredits);
  if (balance < product->price) return finish(PurchaseResult::NotEnoughCredits);
  // Both rows go in one transaction, so a purchase is never stored half-applied.
  w.balances[kCredits] = balance - product->price;
  w.dirtyBalances.insert(kCredits);
  w.owned.insert(productId);
  w.dirtyOwned.insert(productId);
  return finish(PurchaseResult::Bought, Store(w, "purchase"));
}

// ---------------------------------------------------------------------------------------
// Item views
// ---------------------------------------------------------------------------------------

void CreditWallet::RefreshItems() {
  engine::World* world = engine::World::Current();
  if (!world) return;
  for (IAPItem* item : world->FindObjectsOfType<IAPItem>(true)) item->Redraw();
}

void IAPItem::Initialise(const ProductRecord& record) {
  productId_ = record.ID;
  description_ = record.description;
  OnDescriptionChanged(description_);
}

// For a product missing from the catalogue, price and requirementMet keep the defaults of
// ItemState, and affordable is worked out from that default price.
void IAPItem::Redraw() {
  ItemState state;
  state.owned = CreditWallet::IsOwned(productId_);
  if (const ProductRecord* p = CreditWallet::FindProduct(productId_)) {
    state.price = p->price;
    state.requirementMet = CreditWallet::IsRequirementMet(p->requirement);
  }
  state.affordable = CreditWallet::GetCurrency(CreditWallet::kCredits) >= state.price;
  OnRedraw(state);
}

bool IAPItem::Buy() {
  const bool bought = CreditWallet::Purchase(productId_) == PurchaseResult::Bought;
  // Refreshes the other items as well, because a purchase lowers the credits and may make them
  // unaffordable.
  CreditWallet::RefreshItems();
  return bought;
}

}  // namespace VantorGames
