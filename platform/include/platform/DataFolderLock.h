// One running game per data folder. The stores keep their values in memory and write them
// back, so two games on one folder would overwrite each other's progress; the second start
// is refused instead. The lock is an flock on a file in the folder, held for as long as this
// object lives; the kernel drops it when the process ends, however it ends.
#pragma once
#include <string>

namespace platform {

inline constexpr const char* kDataFolderLockFileName = "lunder.lock";

class DataFolderLock {
 public:
  enum class State {
    Held,        // this process owns the folder
    InUse,       // another process holds it; `holder` names it when known
    Unavailable  // the lock could not be taken or refused (e.g. no lock support); see `reason`
  };

  // Tries once, without waiting.
  static DataFolderLock Take(const std::string& folder);

  DataFolderLock(DataFolderLock&& other) noexcept;
  DataFolderLock& operator=(DataFolderLock&& other) noexcept;
  DataFolderLock(const DataFolderLock&) = delete;
  DataFolderLock& operator=(const DataFolderLock&) = delete;
  ~DataFolderLock();

  State state() const { return state_; }
  const std::string& holder() const { return holder_; }  // "process 1234", or ""
  const std::string& reason() const { return reason_; }

 private:
  DataFolderLock() = default;
  void Release();
  int fd_ = -1;
  State state_ = State::Unavailable;
  std::string holder_;
  std::string reason_;
};

}  // namespace platform
