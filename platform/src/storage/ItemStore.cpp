// The item store on SQLite: state held in memory and written through, every write one
// immediate transaction of the rows changed since the last one.
#include "platform/ItemStore.h"

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <functional>

#include "SqliteFile.h"
#include "engine/Debug.h"

namespace platform {
namespace {

// The CHECK makes SQLite refuse a negative balance, and one refused row fails the whole
// transaction in Write. SetBalance does not test the value, so callers must pass zero or more.
constexpr std::string_view kSchema =
    "CREATE TABLE IF NOT EXISTS currencies (id TEXT PRIMARY KEY NOT NULL,"
    " balance INTEGER NOT NULL CHECK (balance >= 0));"
    "CREATE TABLE IF NOT EXISTS player_data (key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS owned_items (product_id TEXT PRIMARY KEY NOT NULL)";

// Has to agree with kSchema, key column first. CREATE TABLE IF NOT EXISTS leaves an existing table
// alone, so a column added to both would be absent from files already on disk, and sqlite::Open
// would move those aside as unusable.
const std::vector<sqlite::TableShape> kShape = {{"currencies", {"id", "balance"}},
                                                {"player_data", {"key", "value"}},
                                                {"owned_items", {"product_id"}}};

// A key without a row reads as 0, so a currency never set has an empty balance.
long long Get(const std::map<std::string, long long, std::less<>>& rows, std::string_view key) {
  auto it = rows.find(key);
  return it == rows.end() ? 0 : it->second;
}

// Log lines start with the store's name.
std::string Capitalised(std::string s) {
  // The unsigned char cast matters: toupper is undefined for a negative char, which a non-ASCII
  // byte can be.
  if (!s.empty()) s[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
  return s;
}

}  // namespace

ItemStore::ItemStore(std::string what) : what_(std::move(what)) {}
ItemStore::~ItemStore() = default;

// Drops unsaved changes without writing them, so StoreBeforeClosing has to run first if they
// matter. Open also starts here, which keeps rows of one file out of the next.
void ItemStore::Close() {
  connection_.reset();
  location_.clear();
  balances_.clear();
  counters_.clear();
  owned_.clear();
  dirtyBalances_.clear();
  dirtyCounters_.clear();
  dirtyOwned_.clear();
  failing_ = false;
}

void ItemStore::Open(const std::string& path) {
  Close();
  // ":memory:" never reaches SQLite: connection_ stays null and the maps alone are the store.
  if (path != ":memory:") {
    std::error_code ec;
    const auto folder = std::filesystem::path(path).parent_path();
    // A failure here is ignored because opening the file then fails too and leads to the memory
    // fallback below.
    if (!folder.empty()) std::filesystem::create_directories(folder, ec);
    auto load = [this](sqlite3* db) {
      // sqlite::Open may call this twice, the second time on a fresh file after moving a corrupt
      // one aside. Rows read from the first must not survive into it.
      balances_.clear();
      counters_.clear();
      owned_.clear();
      auto rows = [db](std::string_view sql, const std::function<void(sqlite::Statement&)>& take) {
        sqlite::Statement s(db, sql);
        if (!s.ok()) return false;
        int rc;
        while ((rc = s.Step()) == SQLITE_ROW) take(s);
        // Any end other than SQLITE_DONE is an error partway through, so a partial read counts as
        // a failed load.
        return rc == SQLITE_DONE;
      };
      return rows("SELECT id, balance FROM currencies", [&](sqlite::Statement& s) { balances_[s.Text(0)] = s.Int(1); }) &&
             rows("SELECT key, value FROM player_data", [&](sqlite::Statement& s) { counters_[s.Text(0)] = s.Int(1); }) &&
             rows("SELECT product_id FROM owned_items", [&](sqlite::Statement& s) { owned_.insert(s.Text(0)); });
    };
    // The store still works when the file cannot be used; nothing is written over it.
    connection_ = sqlite::Open(path, kSchema, kShape, load, what_).connection;
  }
  // A load that failed halfway has left rows behind; without a file the store starts empty
  // instead.
  if (!connection_) {
    balances_.clear();
    counters_.clear();
    owned_.clear();
  }
  location_ = connection_ ? path : "memory";
}

long long ItemStore::Balance(std::string_view currency) const { return Get(balances_, currency); }

// Unlike Balance, tells a counter that was never set (nullopt) from one stored as 0.
std::optional<long long> ItemStore::Counter(std::string_view key) const {
  auto it = counters_.find(key);
  if (it == counters_.end()) return std::nullopt;
  return it->second;
}

bool ItemStore::Owns(std::string_view item) const { return owned_.count(item) > 0; }

// Touches memory only. The dirty set holds the key and Write looks up the value later, so setting
// 5 and then 8 before a store writes one row with 8.
void ItemStore::SetBalance(const std::string& currency, long long balance) {
  balances_[currency] = balance;
  dirtyBalances_.insert(currency);
}

void ItemStore::SetCounter(const std::string& key, long long value) {
  counters_[key] = value;
  dirtyCounters_.insert(key);
}

// False means the item was owned already; nothing is marked dirty then, so a repeat causes no
// write.
bool ItemStore::Own(const std::string& item) {
  if (!owned_.insert(item).second) return false;
  dirtyOwned_.insert(item);
  return true;
}

bool ItemStore::HasUnsavedChanges() const {
  return !dirtyBalances_.empty() || !dirtyCounters_.empty() || !dirtyOwned_.empty();
}

bool ItemStore::Store(std::string_view op) { return Write(op, false); }
bool ItemStore::StorePatiently(std::string_view op) { return Write(op, true); }

bool ItemStore::Write(std::string_view op, bool patient) {
  // With no file, memory is all there is: the changes count as stored, and HasUnsavedChanges turns
  // false.
  if (!connection_) {
    dirtyBalances_.clear();
    dirtyCounters_.clear();
    dirtyOwned_.clear();
    return true;
  }
  if (!HasUnsavedChanges()) return true;
  sqlite3* db = connection_->db;
  const auto patience = patient ? sqlite::kPatientBusyTimeout : sqlite::kFrameBusyTimeout;
  const std::string why = sqlite::WriteTransaction(db, patience, [&] {
    sqlite::Statement balance(db, "INSERT OR REPLACE INTO currencies (id, balance) VALUES (?, ?)");
    sqlite::Statement data(db, "INSERT OR REPLACE INTO player_data (key, value) VALUES (?, ?)");
    sqlite::Statement own(db, "INSERT OR IGNORE INTO owned_items (product_id) VALUES (?)");
    if (!balance.ok() || !data.ok() || !own.ok()) return false;
    // Each dirty key has an entry in its map, since the setters fill both and Close empties both;
    // the lookup with [] therefore adds nothing.
    for (const std::string& id : dirtyBalances_) {
      balance.Reset();
      if (balance.Bind(1, id).Bind(2, static_cast<std::int64_t>(balances_[id])).Step() != SQLITE_DONE) return false;
    }
    for (const std::string& key : dirtyCounters_) {
      data.Reset();
      if (data.Bind(1, key).Bind(2, static_cast<std::int64_t>(counters_[key])).Step() != SQLITE_DONE) return false;
    }
    for (const std::string& id : dirtyOwned_) {
      own.Reset();
      if (own.Bind(1, id).Step() != SQLITE_DONE) return false;
    }
    return true;
  });
  if (!why.empty()) {
    // Only the first of a run of failures is logged; failing_ stays set until a write succeeds.
    if (!failing_)
      engine::Debug::LogError(Capitalised(what_) + " " + std::string(op) + " failed: " + why +
                              "; the change is kept and stored with the next one");
    failing_ = true;
    return false;
  }
  if (failing_) engine::Debug::Log(Capitalised(what_) + " changes stored again after a failed write");
  failing_ = false;
  // Cleared only after the commit. A failed write keeps its keys here, so the next one sends them
  // again with whatever changed since.
  dirtyBalances_.clear();
  dirtyCounters_.clear();
  dirtyOwned_.clear();
  return true;
}

// The last chance to write before Close discards the dirty sets, hence the patient wait for a
// lock. False means the changes will be lost.
bool ItemStore::StoreBeforeClosing() {
  if (!HasUnsavedChanges()) return true;
  if (StorePatiently("store at quit")) return true;
  engine::Debug::LogError(Capitalised(what_) + " changes could not be stored before closing the " + what_ +
                          "; they are lost");
  return false;
}

}  // namespace platform
