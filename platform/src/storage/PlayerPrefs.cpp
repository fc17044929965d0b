// The preference store: values in memory for immediate reads, pending changes written to
// SQLite in one transaction per save, and the static facade the game and toolkit call.
#include "platform/PlayerPrefs.h"

#include <filesystem>

#include "SqliteFile.h"
#include "engine/Debug.h"
#include "engine/Device.h"
#include "engine/Trace.h"

namespace platform {

// ---------------------------------------------------------------------------------------
// PreferenceStore
// ---------------------------------------------------------------------------------------

int PreferenceStore::GetInt(std::string_view key, int defaultValue) const {
  std::lock_guard lock(mutex_);
  auto it = values_.find(key);
  if (it == values_.end()) return defaultValue;
  // A key that holds a string gives the default; nothing is converted between the two types.
  if (const int* v = std::get_if<int>(&it->second)) return *v;
  return defaultValue;
}

// Returns a copy, so the result stays valid when another thread changes the key after the lock is
// released.
std::string PreferenceStore::GetString(std::string_view key, std::string_view defaultValue) const {
  std::lock_guard lock(mutex_);
  auto it = values_.find(key);
  if (it == values_.end()) return std::string(defaultValue);
  if (const std::string* v = std::get_if<std::string>(&it->second)) return *v;
  return std::string(defaultValue);
}

bool PreferenceStore::HasKey(std::string_view key) const {
  std::lock_guard lock(mutex_);
  return values_.find(key) != values_.end();
}

// Setters and deletion share Write, where an empty optional stands for a deletion.
void PreferenceStore::SetInt(std::string_view key, int value) { Write(key, PrefValue(value)); }
void PreferenceStore::SetString(std::string_view key, std::string_view value) {
  Write(key, PrefValue(std::string(value)));
}
void PreferenceStore::DeleteKey(std::string_view key) { Write(key, std::nullopt); }

// Collects the keys first, because DeleteKey takes the lock itself and erases from values_, which
// would break a loop over that map. A key another thread adds after the copy survives.
void PreferenceStore::DeleteAll() {
  std::vector<std::string> keys;
  {
    std::lock_guard lock(mutex_);
    for (auto& [k, v] : values_) keys.push_back(k);
  }
  for (auto& k : keys) DeleteKey(k);
}

// Updates values_ and pending_ under one lock, so reads see the change at once and the next commit
// carries it. Only the last change per key is kept: setting a key to 1 and then deleting it leaves
// a single deletion pending.
void PreferenceStore::Write(std::string_view key, std::optional<PrefValue> value) {
  {
    std::lock_guard lock(mutex_);
    std::string k(key);
    if (value) values_.insert_or_assign(k, *value);
    else values_.erase(k);
    // A deletion is recorded even when values_ had no such key. The value is copied, not moved,
    // since the trace below still reads it.
    pending_.insert_or_assign(std::move(k), value);
  }
  if (engine::Trace::Enabled()) {
    nlohmann::ordered_json fields;
    fields["key"] = std::string(key);
    if (!value) fields["value"] = nullptr;
    else if (const int* i = std::get_if<int>(&*value)) fields["value"] = *i;
    else fields["value"] = std::get<std::string>(*value);
    engine::Trace::Emit("pref", fields);
  }
}

// Returns "" when everything is stored or nothing was pending, otherwise the reason. The lock is
// held through Persist, so no change can arrive between the write and the clearing of pending_ and
// be dropped unsaved; readers wait meanwhile.
std::string PreferenceStore::Commit(std::chrono::milliseconds patience) {
  std::string why;
  bool firstFailure = false, recovered = false;
  {
    std::lock_guard lock(mutex_);
    if (pending_.empty()) return {};
    std::vector<Change> changes;
    changes.reserve(pending_.size());
    for (auto& [k, v] : pending_) changes.push_back({k, v});
    why = Persist(changes, patience);
    if (!why.empty()) {
      // Read before failing_ is set, so that only the first failure in a row is reported.
      firstFailure = !failing_;
      failing_ = true;
    } else {
      recovered = failing_;
      failing_ = false;
      pending_.clear();
    }
  }
  // Logged outside the lock: a log listener may read preferences. A busy or full store fails
  // every save until it clears; one report of it is enough.
  if (firstFailure)
    engine::Debug::LogError("Saving preferences failed: " + why + "; the changes are kept for the next save");
  if (recovered) engine::Debug::Log("Preferences saved again after a failed save");
  return why;
}

// Adds trace events to Commit. With nothing pending it still succeeds and emits "pref-save".
bool PreferenceStore::Save() {
  const std::string why = Commit(sqlite::kFrameBusyTimeout);
  if (why.empty()) {
    engine::Trace::Emit("pref-save");
    return true;
  }
  if (engine::Trace::Enabled()) {
    std::size_t pending = 0;
    {
      // Commit has released the lock by now, so this count may include changes made after the
      // failed attempt.
      std::lock_guard lock(mutex_);
      pending = pending_.size();
    }
    engine::Trace::Emit("pref-save-failed", {{"error", why}, {"pending", pending}});
  }
  return false;
}

// Both flushes commit as Save does but without its trace events; they differ in how long they wait
// for a busy file.
bool PreferenceStore::Flush() { return Commit(sqlite::kFrameBusyTimeout).empty(); }
bool PreferenceStore::FlushAtExit() { return Commit(sqlite::kPatientBusyTimeout).empty(); }

bool PreferenceStore::HasUnsavedChanges() const {
  std::lock_guard lock(mutex_);
  return !pending_.empty();
}

// ---------------------------------------------------------------------------------------
// SqlitePreferenceStore
// ---------------------------------------------------------------------------------------

struct SqlitePreferenceStore::Db {
  std::unique_ptr<sqlite::Connection> connection;
};

namespace {

// A row's type is told by which column is filled: an int sets int_value and leaves text_value
// NULL, a string does the reverse.
constexpr std::string_view kSchema =
    "CREATE TABLE IF NOT EXISTS preferences ("
    " key TEXT PRIMARY KEY NOT NULL,"
    " int_value INTEGER,"
    " text_value TEXT)";
// Has to name columns that kSchema creates; otherwise even a fresh file fails the shape check and
// preferences stay in memory.
const std::vector<sqlite::TableShape> kShape = {{"preferences", {"key", "int_value", "text_value"}}};

}  // namespace

SqlitePreferenceStore::SqlitePreferenceStore(std::string path, std::unique_ptr<Db> db)
    : path_(std::move(path)), db_(std::move(db)) {}

// Defined here because deleting Db needs its complete type.
SqlitePreferenceStore::~SqlitePreferenceStore() = default;

// Never returns null: when the file cannot be used, the caller gets a MemoryPreferenceStore and
// its changes last only as long as that object.
std::unique_ptr<PreferenceStore> SqlitePreferenceStore::Open(const std::string& path) {
  std::map<std::string, PrefValue, std::less<>> values;
  auto load = [&values](sqlite3* db) {
    // May run again on a fresh file after a corrupt one was moved aside, so leftovers of the first
    // read go.
    values.clear();
    sqlite::Statement select(db, "SELECT key, int_value, text_value FROM preferences");
    if (!select.ok()) return false;
    int rc;
    while ((rc = select.Step()) == SQLITE_ROW) {
      std::string key = select.Text(0);
      // int_value wins if both columns are filled, and a row with neither is skipped.
      if (!select.IsNull(1)) {
        // Read as 64 bits so that the range test sees the real value: 2147483648 is refused here,
        // where a plain cast to int would hide it. The refusal makes sqlite::Open move the file
        // aside.
        const std::int64_t v = select.Int(1);
        // Only this store writes the file; a value outside 32 bits means it is not ours.
        if (v < INT32_MIN || v > INT32_MAX) return false;
        values.emplace(std::move(key), PrefValue(static_cast<int>(v)));
      } else if (!select.IsNull(2)) {
        values.emplace(std::move(key), PrefValue(select.Text(2)));
      }
    }
    return rc == SQLITE_DONE;
  };
  std::error_code ec;
  const auto folder = std::filesystem::path(path).parent_path();
  if (!folder.empty()) std::filesystem::create_directories(folder, ec);

  sqlite::OpenResult opened = sqlite::Open(path, kSchema, kShape, load, "preference store");
  if (!opened.connection) {
    values.clear();
    return std::make_unique<MemoryPreferenceStore>();
  }
  auto db = std::make_unique<Db>();
  db->connection = std::move(opened.connection);
  auto store = std::unique_ptr<SqlitePreferenceStore>(new SqlitePreferenceStore(path, std::move(db)));
  // The values are handed over only after a successful open, so rows from a partly read file never
  // reach a store.
  store->Seed(std::move(values));
  return store;
}

// Writes all changes in one transaction and returns "" or the reason, which is what Commit uses to
// decide whether pending_ may be cleared.
std::string SqlitePreferenceStore::Persist(const std::vector<Change>& changes, std::chrono::milliseconds patience) {
  sqlite3* db = db_->connection->db;
  return sqlite::WriteTransaction(db, patience, [&] {
    sqlite::Statement upsert(db, "INSERT OR REPLACE INTO preferences (key, int_value, text_value) VALUES (?, ?, ?)");
    sqlite::Statement remove(db, "DELETE FROM preferences WHERE key = ?");
    if (!upsert.ok() || !remove.ok()) return false;
    for (const Change& c : changes) {
      int rc;
      if (!c.value) {
        // A statement that has been stepped must be reset before it can be bound again.
        remove.Reset();
        rc = remove.Bind(1, c.key).Step();
      } else {
        upsert.Reset();
        upsert.Bind(1, c.key);
        // The other column is bound to NULL, since loading prefers int_value: a key changed from
        // int to string must not keep its old number.
        if (const int* i = std::get_if<int>(&*c.value)) upsert.Bind(2, static_cast<std::int64_t>(*i)).BindNull(3);
        else upsert.BindNull(2).Bind(3, std::get<std::string>(*c.value));
        rc = upsert.Step();
      }
      // One failed row rolls back the whole batch, so the file never holds half a save.
      if (rc != SQLITE_DONE) return false;
    }
    return true;
  });
}

// ---------------------------------------------------------------------------------------
// PlayerPrefs facade
// ---------------------------------------------------------------------------------------

namespace {

// A function-local static is built on first use, so preferences also work when called during
// static initialisation.
std::mutex& facadeMutex() {
  static std::mutex m;
  return m;
}
// Callers hold facadeMutex(). Null until the first use or SetStore.
std::unique_ptr<PreferenceStore>& current() {
  static std::unique_ptr<PreferenceStore> store;
  return store;
}

std::unique_ptr<PreferenceStore> OpenDefault() {
  const std::string folder = engine::Application::persistentDataPath();
  if (folder.empty()) return std::make_unique<MemoryPreferenceStore>();
  return SqlitePreferenceStore::Open((std::filesystem::path(folder) / kPreferenceFileName).string());
}

}  // namespace

// Opens the default store on first use, under the lock so that two threads cannot both open it.
// The reference outlives the lock but not the store: do not keep it across a SetStore.
PreferenceStore& PlayerPrefs::Store() {
  std::lock_guard lock(facadeMutex());
  auto& s = current();
  if (!s) s = OpenDefault();
  return *s;
}

// Passing null makes the next use open the default store again.
void PlayerPrefs::SetStore(std::unique_ptr<PreferenceStore> store) {
  std::unique_ptr<PreferenceStore> previous;
  {
    std::lock_guard lock(facadeMutex());
    previous = std::exchange(current(), std::move(store));
  }
  // Flushed after the lock is released, so a patient wait on the old file does not hold up calls
  // to the new store. The old store is destroyed on return.
  if (previous) previous->FlushAtExit();
}

void PlayerPrefs::OpenIn(const std::string& dataFolder) {
  SetStore(SqlitePreferenceStore::Open((std::filesystem::path(dataFolder) / kPreferenceFileName).string()));
}

int PlayerPrefs::GetInt(std::string_view key, int defaultValue) { return Store().GetInt(key, defaultValue); }
void PlayerPrefs::SetInt(std::string_view key, int value) { Store().SetInt(key, value); }
std::string PlayerPrefs::GetString(std::string_view key, std::string_view defaultValue) {
  return Store().GetString(key, defaultValue);
}
void PlayerPrefs::SetString(std::string_view key, std::string_view value) { Store().SetString(key, value); }
bool PlayerPrefs::HasKey(std::string_view key) { return Store().HasKey(key); }
void PlayerPrefs::DeleteKey(std::string_view key) { Store().DeleteKey(key); }
void PlayerPrefs::DeleteAll() { Store().DeleteAll(); }
// The result is dropped: a failed save shows only in the log and trace, and its changes stay
// pending for the next one.
void PlayerPrefs::Save() { Store().Save(); }

// Uses current() rather than Store(), so flushing never opens a store that nothing has used.
// Holding the lock keeps SetStore from replacing it during the write.
void PlayerPrefs::Flush() {
  std::lock_guard lock(facadeMutex());
  if (current()) current()->Flush();
}

// As Flush, but a busy file may hold the lock, and with it other facade calls, for up to about two
// seconds per wait.
void PlayerPrefs::FlushAtExit() {
  std::lock_guard lock(facadeMutex());
  if (current()) current()->FlushAtExit();
}

}  // namespace platform
