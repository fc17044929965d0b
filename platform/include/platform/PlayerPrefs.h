// The preference store: a flat map of integer and text values by key, kept across launches.
// The game and the toolkit reach it through the static facade `PlayerPrefs`.
//
// Durability: every write is visible to every reader at once (reads come from memory), and
// reaches the SQLite file only when the store is saved. Save writes all pending changes in
// one transaction (WAL journal, synchronous=FULL), so a save is all-or-nothing and durable
// once it returns true; writes made after the last successful save are lost if the process
// dies. A save runs on the caller's frame, so it waits only a few milliseconds for a lock
// held by another process: when the file is busy (or the disk full) the save returns false,
// the changes stay pending and the next save or flush writes them. The host calls
// PlayerPrefs::Flush() when the application is paused and FlushAtExit() when it quits.
#pragma once
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace platform {

using PrefValue = std::variant<int, std::string>;

// The store seam: values in memory plus a backend that makes them durable.
class PreferenceStore {
 public:
  virtual ~PreferenceStore() = default;

  // A key holds one kind of value; reading it as the other kind gives the default.
  int GetInt(std::string_view key, int defaultValue = 0) const;
  void SetInt(std::string_view key, int value);
  std::string GetString(std::string_view key, std::string_view defaultValue = "") const;
  void SetString(std::string_view key, std::string_view value);
  bool HasKey(std::string_view key) const;
  void DeleteKey(std::string_view key);
  void DeleteAll();

  // Makes every write so far durable; emits "pref-save", or "pref-save-failed" with the
  // reason when the backend failed (the changes stay pending and the next save tries again).
  bool Save();
  // The same without a trace event: the host's save on pause.
  bool Flush();
  // Flush, waiting up to two seconds for a lock held elsewhere: the last save at quit.
  bool FlushAtExit();
  bool HasUnsavedChanges() const;

  // Where the values live, for logs: a file path or "memory".
  virtual std::string Location() const = 0;

 protected:
  struct Change {
    std::string key;
    std::optional<PrefValue> value;  // empty = deleted
  };
  // Makes the changes durable, all or none, waiting at most `patience` for a lock held by
  // another process. Returns "" on success, else why not. Called with the store's lock held.
  virtual std::string Persist(const std::vector<Change>& changes, std::chrono::milliseconds patience) = 0;
  // Loaded values, before the store is shared.
  void Seed(std::map<std::string, PrefValue, std::less<>> values) { values_ = std::move(values); }

 private:
  // "" when everything pending is durable, else why not.
  std::string Commit(std::chrono::milliseconds patience);
  void Write(std::string_view key, std::optional<PrefValue> value);

  mutable std::mutex mutex_;
  std::map<std::string, PrefValue, std::less<>> values_;
  std::map<std::string, std::optional<PrefValue>, std::less<>> pending_;
  bool failing_ = false;  // the last save failed and was logged: log the next failure quietly
};

// Nothing outlives the process: tests and runs that must leave no trace on disk.
class MemoryPreferenceStore final : public PreferenceStore {
 public:
  std::string Location() const override { return "memory"; }

 protected:
  std::string Persist(const std::vector<Change>&, std::chrono::milliseconds) override { return {}; }
};

// A SQLite file. A corrupt file (not a database, failing its integrity check, or without the
// table this store needs) is moved aside (renamed with a timestamp suffix) with a warning and
// the store starts empty. A file that cannot be used for any other reason (a full disk, an
// I/O error, a lock, permissions) is left untouched and the store runs from memory for this
// launch, with one warning; so does a corrupt file that cannot be moved.
class SqlitePreferenceStore final : public PreferenceStore {
 public:
  static std::unique_ptr<PreferenceStore> Open(const std::string& path);
  ~SqlitePreferenceStore() override;
  std::string Location() const override { return path_; }

 protected:
  std::string Persist(const std::vector<Change>& changes, std::chrono::milliseconds patience) override;

 private:
  struct Db;
  SqlitePreferenceStore(std::string path, std::unique_ptr<Db> db);
  std::string path_;
  std::unique_ptr<Db> db_;
};

// The file name of the store inside the data folder.
inline constexpr const char* kPreferenceFileName = "preferences.sqlite";

// The static facade over the current store. Until a store is set, the first use opens
// <persistentDataPath>/preferences.sqlite, or a memory store when no data folder is set.
class PlayerPrefs {
 public:
  static int GetInt(std::string_view key, int defaultValue = 0);
  static void SetInt(std::string_view key, int value);
  static std::string GetString(std::string_view key, std::string_view defaultValue = "");
  static void SetString(std::string_view key, std::string_view value);
  static bool HasKey(std::string_view key);
  static void DeleteKey(std::string_view key);
  static void DeleteAll();
  static void Save();

  // --- Host ------------------------------------------------------------------------
  // Opens the store in that data folder (created if missing) and makes it current.
  static void OpenIn(const std::string& dataFolder);
  // Replaces the current store; the previous one is flushed first. nullptr closes it.
  static void SetStore(std::unique_ptr<PreferenceStore> store);
  static PreferenceStore& Store();
  // Saves without a trace event; the host calls it on pause.
  static void Flush();
  // The same, waiting up to two seconds for a lock held elsewhere; the host calls it at quit.
  static void FlushAtExit();
};

}  // namespace platform
