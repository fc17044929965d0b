// A game's store of currency balances, named counters and owned items in one SQLite file
// (tables `currencies`, `player_data`, `owned_items`). The state is read whole at open and
// held in memory, so reads never touch the file; one program writes a store's file while
// it runs, so the rows it holds are the rows it writes. Changes are made in memory and
// written by Store in one transaction: when the file is busy (another process holds its
// lock) or cannot be written, they stay in memory and go with the next Store, so a caller
// never waits more than a few milliseconds and nothing is dropped while the program runs.
// What the values mean (which currency, which items, prices) is the caller's business.
// Not synchronised: its owner serialises every call.
#pragma once
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace platform {

namespace sqlite {
struct Connection;
}

class ItemStore {
 public:
  // `what` names the store in its log lines ("wallet").
  explicit ItemStore(std::string what);
  ~ItemStore();
  ItemStore(const ItemStore&) = delete;
  ItemStore& operator=(const ItemStore&) = delete;

  // Drops what the store held and opens the file (creating it and its folder), or none
  // for ":memory:". A corrupt file is moved aside and replaced by a fresh one; one that
  // cannot be used for another reason (a full disk, a lock, no permission) is left
  // untouched and the store runs from memory. Store what waits first (StoreBeforeClosing).
  void Open(const std::string& path);
  // Lets the file go and forgets everything, unwritten changes included.
  void Close();
  const std::string& Location() const { return location_; }  // the file in use, "memory", or "" before Open

  long long Balance(std::string_view currency) const;  // 0 until set
  std::optional<long long> Counter(std::string_view key) const;
  bool Owns(std::string_view item) const;

  // Changes in memory, written by the next Store.
  void SetBalance(const std::string& currency, long long balance);
  void SetCounter(const std::string& key, long long value);
  bool Own(const std::string& item);  // false when already owned

  // Writes every change not written yet in one transaction, waiting a frame's patience
  // for a lock held elsewhere. True when the file now holds the state (or there is no
  // file); false when the changes wait for the next Store. The first failure of a spell
  // logs one error naming `op`; the first success after it says so.
  bool Store(std::string_view op);
  // The same, waiting up to two seconds: at open and at quit, where no frame waits.
  bool StorePatiently(std::string_view op);
  // Before the file is let go: what still waits gets a patient last try; false (logged)
  // when it is lost.
  bool StoreBeforeClosing();
  bool HasUnsavedChanges() const;

 private:
  bool Write(std::string_view op, bool patient);

  std::string what_;
  std::unique_ptr<sqlite::Connection> connection_;  // null: this launch runs from memory
  std::string location_;
  std::map<std::string, long long, std::less<>> balances_;
  std::map<std::string, long long, std::less<>> counters_;
  std::set<std::string, std::less<>> owned_;
  std::set<std::string> dirtyBalances_, dirtyCounters_, dirtyOwned_;
  bool failing_ = false;  // the last write failed and was logged
};

}  // namespace platform
