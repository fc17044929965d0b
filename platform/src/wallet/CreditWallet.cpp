// The credit wallet on SQLite: balances, counters and owned items, each operation in its
// own immediate transaction; the catalogue read once from products.json.
#include "platform/CreditWallet.h"

#include <climits>
#include <cstdint>
#include <filesystem>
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

constexpr std::string_view kSchema =
    "CREATE TABLE IF NOT EXISTS currencies (id TEXT PRIMARY KEY NOT NULL,"
    " balance INTEGER NOT NULL CHECK (balance >= 0));"
    "CREATE TABLE IF NOT EXISTS player_data (key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS owned_items (product_id TEXT PRIMARY KEY NOT NULL)";

int Clamp(long long v, long long lo, long long hi) { return static_cast<int>(std::min(std::max(v, lo), hi)); }

// A whole number that fits an int. Converting a fraction or a number out of range would
// be undefined, so such an entry counts as malformed instead.
int WholeNumber(const nlohmann::json& j) {
  if (j.is_number_unsigned() && j.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT_MAX))
    return static_cast<int>(j.get<std::uint64_t>());
  if (j.is_number_integer() && !j.is_number_unsigned() && j.get<std::int64_t>() >= INT_MIN &&
      j.get<std::int64_t>() <= INT_MAX)
    return static_cast<int>(j.get<std::int64_t>());
  throw std::invalid_argument("expected a whole number within range, got " + j.dump());
}

std::vector<ProductRecord> LoadCatalogue(const std::string& path) {
  std::vector<ProductRecord> out;
  std::string text, why;
  if (!engine::ReadInputFile(path, text, why)) {
    engine::Debug::LogWarning("Product catalogue not read from " + path + " (" + why + "); the wallet has no products");
    return out;
  }
  nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object() || !doc.contains("products") || !doc["products"].is_array()) {
    engine::Debug::LogWarning("Product catalogue at " + path + " is not readable; the wallet has no products");
    return out;
  }
  std::set<std::string> ids;
  for (const auto& p : doc["products"]) {
    try {
      ProductRecord r;
      r.ID = p.at("ID").get<std::string>();
      r.description = p.value("description", r.ID);
      r.folder = p.value("folder", "");
      r.price = p.contains("price") ? WholeNumber(p.at("price")) : 0;
      r.ownedFromStart = p.value("ownedFromStart", false);
      if (p.contains("requirement")) {
        const auto& req = p["requirement"];
        r.requirement.label = req.value("label", "");
        for (const auto& pair : req.value("pairs", nlohmann::json::array()))
          r.requirement.pairs.push_back({pair.at("Key").get<std::string>(), WholeNumber(pair.at("Value"))});
      }
      if (p.contains("tint") && p["tint"].is_array() && p["tint"].size() >= 3) {
        const auto& t = p["tint"];
        r.tint = {t[0].get<float>(), t[1].get<float>(), t[2].get<float>(), t.size() > 3 ? t[3].get<float>() : 1.f};
      }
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

struct Wallet {
  std::recursive_mutex mutex;
  bool opened = false;
  std::unique_ptr<sqlite::Connection> connection;
  std::string location;
  std::vector<ProductRecord> products;
};

Wallet& wallet() {
  static Wallet w;
  return w;
}

void OpenLocked(Wallet& w, const std::string& databasePath, const std::string& cataloguePath) {
  w.connection.reset();
  w.products = LoadCatalogue(cataloguePath);
  std::string path = databasePath;
  if (path != ":memory:") {
    std::error_code ec;
    const auto folder = std::filesystem::path(path).parent_path();
    if (!folder.empty()) std::filesystem::create_directories(folder, ec);
  }
  auto opened = sqlite::Open(path, kSchema, [](sqlite3* db) {
    sqlite::Statement probe(db, "SELECT (SELECT count(*) FROM currencies) + (SELECT count(*) FROM player_data) +"
                                " (SELECT count(*) FROM owned_items)");
    return probe.ok() && probe.Step() == SQLITE_ROW;
  }, "wallet");
  if (!opened.connection && path != ":memory:") {
    // The wallet still works this launch; nothing is written over the unusable file.
    path = ":memory:";
    opened = sqlite::Open(path, kSchema, [](sqlite3*) { return true; }, "wallet");
  }
  w.connection = std::move(opened.connection);
  w.location = path == ":memory:" ? "memory" : path;
  w.opened = true;
  if (!w.connection) return;
  sqlite::Statement grant(w.connection->db, "INSERT OR IGNORE INTO owned_items (product_id) VALUES (?)");
  for (const ProductRecord& p : w.products) {
    if (!p.ownedFromStart) continue;
    grant.Reset();
    grant.Bind(1, p.ID).Step();
  }
}

// The wallet, opened on first use from the host's folders.
Wallet& Ready() {
  Wallet& w = wallet();
  if (!w.opened) {
    const std::string data = engine::Application::persistentDataPath();
    std::string assets = engine::Application::streamingAssetsPath();
    if (assets.empty()) assets = "assets";
    OpenLocked(w, data.empty() ? ":memory:" : (std::filesystem::path(data) / platform::kWalletFileName).string(),
               (std::filesystem::path(assets) / "products.json").string());
  }
  return w;
}

// One operation's transaction: committed by Commit(), rolled back otherwise.
class Transaction {
 public:
  explicit Transaction(sqlite3* db) : db_(db) { ok_ = db_ && sqlite::Exec(db_, "BEGIN IMMEDIATE", &error_); }
  ~Transaction() {
    if (ok_ && !done_) sqlite::Exec(db_, "ROLLBACK");
  }
  bool ok() const { return ok_; }
  bool Commit() {
    done_ = true;
    if (!ok_) return false;
    if (sqlite::Exec(db_, "COMMIT", &error_)) return true;
    sqlite::Exec(db_, "ROLLBACK");
    return false;
  }
  void Fail(std::string why) {
    if (error_.empty()) error_ = std::move(why);
  }
  const std::string& error() const { return error_; }

 private:
  sqlite3* db_;
  bool ok_ = false;
  bool done_ = false;
  std::string error_;
};

sqlite3* Db(Wallet& w) { return w.connection ? w.connection->db : nullptr; }

std::optional<long long> ReadInt(sqlite3* db, std::string_view sql, const std::string& key) {
  if (!db) return std::nullopt;
  sqlite::Statement s(db, sql);
  if (!s.ok()) return std::nullopt;
  s.Bind(1, key);
  if (s.Step() != SQLITE_ROW) return std::nullopt;
  return s.Int(0);
}

bool WriteInt(sqlite3* db, std::string_view sql, const std::string& key, long long value) {
  sqlite::Statement s(db, sql);
  return s.ok() && s.Bind(1, key).Bind(2, static_cast<std::int64_t>(value)).Step() == SQLITE_DONE;
}

constexpr std::string_view kReadBalance = "SELECT balance FROM currencies WHERE id = ?";
constexpr std::string_view kWriteBalance = "INSERT OR REPLACE INTO currencies (id, balance) VALUES (?, ?)";
constexpr std::string_view kReadData = "SELECT value FROM player_data WHERE key = ?";
constexpr std::string_view kWriteData = "INSERT OR REPLACE INTO player_data (key, value) VALUES (?, ?)";
constexpr std::string_view kReadOwned = "SELECT 1 FROM owned_items WHERE product_id = ?";

void TraceOp(std::string_view op, const std::string& id, long long amount, const nlohmann::ordered_json& result) {
  if (!engine::Trace::Enabled()) return;
  engine::Trace::Emit("wallet", {{"op", op}, {"id", id}, {"amount", amount}, {"result", result}});
}

void LogStoreFailure(std::string_view op, const std::string& why) {
  engine::Debug::LogError("Wallet " + std::string(op) + " failed: " + why);
}

}  // namespace

std::string_view PurchaseResultName(PurchaseResult r) {
  switch (r) {
    case PurchaseResult::Bought: return "bought";
    case PurchaseResult::AlreadyOwned: return "already-owned";
    case PurchaseResult::RequirementNotMet: return "requirement-not-met";
    case PurchaseResult::NotEnoughCredits: return "not-enough-credits";
    case PurchaseResult::UnknownProduct: return "unknown-product";
    case PurchaseResult::StoreFailed: return "store-failed";
  }
  return "store-failed";
}

// ---------------------------------------------------------------------------------------
// Host
// ---------------------------------------------------------------------------------------

void CreditWallet::Open(const std::string& databasePath, const std::string& cataloguePath) {
  Wallet& w = wallet();
  std::lock_guard lock(w.mutex);
  OpenLocked(w, databasePath, cataloguePath);
}

void CreditWallet::Close() {
  Wallet& w = wallet();
  std::lock_guard lock(w.mutex);
  w.connection.reset();
  w.products.clear();
  w.location.clear();
  w.opened = false;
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
  return static_cast<int>(ReadInt(Db(Ready()), kReadBalance, currencyId).value_or(0));
}

int CreditWallet::AddCurrency(const std::string& currencyId, int amount) {
  Wallet& w = wallet();
  std::lock_guard lock(w.mutex);
  sqlite3* db = Db(Ready());
  Transaction tx(db);
  const long long before = ReadInt(db, kReadBalance, currencyId).value_or(0);
  const int after = Clamp(before + amount, 0, INT_MAX);
  if (!tx.ok() || !WriteInt(db, kWriteBalance, currencyId, after) || !tx.Commit()) {
    LogStoreFailure("add", db ? sqlite3_errmsg(db) : "no store");
    return static_cast<int>(before);
  }
  TraceOp("add", currencyId, amount, after);
  return after;
}

bool CreditWallet::SpendCurrency(const std::string& currencyId, int price) {
  Wallet& w = wallet();
  std::lock_guard lock(w.mutex);
  sqlite3* db = Db(Ready());
  Transaction tx(db);
  const long long balance = ReadInt(db, kReadBalance, currencyId).value_or(0);
  if (price < 0 || balance < price) {
    TraceOp("spend", currencyId, price, false);
    return false;
  }
  if (!tx.ok() || !WriteInt(db, kWriteBalance, currencyId, balance - price) || !tx.Commit()) {
    LogStoreFailure("spend", db ? sqlite3_errmsg(db) : "no store");
    TraceOp("spend", currencyId, price, false);
    return false;
  }
  TraceOp("spend", currencyId, price, true);
  return true;
}

int CreditWallet::AddPlayerData(const std::string& key, int amount) {
  Wallet& w = wallet();
  std::lock_guard lock(w.mutex);
  sqlite3* db = Db(Ready());
  Transaction tx(db);
  const long long before = ReadInt(db, kReadData, key).value_or(0);
  const int after = Clamp(before + amount, INT_MIN, INT_MAX);
  if (!tx.ok() || !WriteInt(db, kWriteData, key, after) || !tx.Commit()) {
    LogStoreFailure("add-data", db ? sqlite3_errmsg(db) : "no store");
    return static_cast<int>(before);
  }
  TraceOp("add-data", key, amount, after);
  return after;
}

std::optional<int> CreditWallet::GetPlayerData(const std::string& key) {
  Wallet& w = wallet();
  std::lock_guard lock(w.mutex);
  auto v = ReadInt(Db(Ready()), kReadData, key);
  if (!v) return std::nullopt;
  return static_cast<int>(*v);
}

bool CreditWallet::IsRequirementMet(const Requirement& requirement) {
  Wallet& w = wallet();
  std::lock_guard lock(w.mutex);
  sqlite3* db = Db(Ready());
  for (const RequirementPair& p : requirement.pairs) {
    const auto v = ReadInt(db, kReadData, p.Key);
    if (!v || *v < p.Value) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------
// Products
// ---------------------------------------------------------------------------------------

bool CreditWallet::IsOwned(const std::string& productId) {
  Wallet& w = wallet();
  std::lock_guard lock(w.mutex);
  return ReadInt(Db(Ready()), kReadOwned, productId).has_value();
}

const std::vector<ProductRecord>& CreditWallet::Products() {
  Wallet& w = wallet();
  std::lock_guard lock(w.mutex);
  return Ready().products;
}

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

PurchaseResult CreditWallet::Purchase(const std::string& productId) {
  Wallet& w = wallet();
  std::lock_guard lock(w.mutex);
  sqlite3* db = Db(Ready());
  const ProductRecord* product = FindProduct(productId);
  auto finish = [&](PurchaseResult r) {
    TraceOp("purchase", productId, product ? product->price : 0, PurchaseResultName(r));
    return r;
  };
  if (!product) return finish(PurchaseResult::UnknownProduct);
  Transaction tx(db);
  if (!tx.ok()) {
    LogStoreFailure("purchase", db ? sqlite3_errmsg(db) : "no store");
    return finish(PurchaseResult::StoreFailed);
  }
  if (ReadInt(db, kReadOwned, productId)) return finish(PurchaseResult::AlreadyOwned);
  if (!IsRequirementMet(product->requirement)) return finish(PurchaseResult::RequirementNotMet);
  const long long balance = ReadInt(db, kReadBalance, kCredits).value_or(0);
  if (balance < product->price) return finish(PurchaseResult::NotEnoughCredits);
  sqlite::Statement own(db, "INSERT INTO owned_items (product_id) VALUES (?)");
  if (!WriteInt(db, kWriteBalance, kCredits, balance - product->price) || !own.ok() ||
      own.Bind(1, productId).Step() != SQLITE_DONE || !tx.Commit()) {
    LogStoreFailure("purchase", sqlite3_errmsg(db));
    return finish(PurchaseResult::StoreFailed);
  }
  return finish(PurchaseResult::Bought);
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
  CreditWallet::RefreshItems();
  return bought;
}

}  // namespace VantorGames
