// Locks for state that any thread reads in passing and holds for a few dozen instructions:
// the device facts, the log's outputs, the keys of error reports sent. Every thread that logs
// an error takes several of them. A thread that finds one taken waits on the spot instead of
// going to sleep as std::mutex does: a thread put to sleep, once woken, waits for a free
// core, which on a machine busier than its cores takes a time slice (milliseconds), and
// that would be any report's wait. After a short spin the waiter gives its core away, for a
// holder that lost its own.
//
// Not for anything held across a system call, a callback or an allocation that may take long.
#pragma once
#include <atomic>
#include <cstdint>
#include <thread>

namespace engine {

namespace detail {
inline void BriefPause(int& spins) {
  if (++spins < 100) {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  } else {
    spins = 0;
    std::this_thread::yield();
  }
}
}  // namespace detail

// Exclusive: lock/unlock/try_lock, for std::lock_guard and std::unique_lock.
class BriefMutex {
 public:
  void lock() {
    for (int spins = 0;; detail::BriefPause(spins))
      if (!taken_.load(std::memory_order_relaxed) && !taken_.exchange(true, std::memory_order_acquire)) return;
  }
  bool try_lock() { return !taken_.load(std::memory_order_relaxed) && !taken_.exchange(true, std::memory_order_acquire); }
  void unlock() { taken_.store(false, std::memory_order_release); }

 private:
  std::atomic<bool> taken_{false};
};

// Shared and exclusive, for std::shared_lock and std::unique_lock. A writer waiting keeps
// new readers out, so a thread that writes is not held up by a stream of readers. Not
// recursive: a reader must not take it again while holding it.
class BriefSharedMutex {
 public:
  void lock_shared() {
    for (int spins = 0;; detail::BriefPause(spins)) {
      std::uint32_t s = state_.load(std::memory_order_relaxed);
      if (!(s & kWriter) && state_.compare_exchange_weak(s, s + 1, std::memory_order_acquire)) return;
    }
  }
  void unlock_shared() { state_.fetch_sub(1, std::memory_order_release); }
  void lock() {
    int spins = 0;
    for (;; detail::BriefPause(spins)) {
      std::uint32_t s = state_.load(std::memory_order_relaxed);
      if (!(s & kWriter) && state_.compare_exchange_weak(s, s | kWriter, std::memory_order_acquire)) break;
    }
    while ((state_.load(std::memory_order_acquire) & ~kWriter) != 0) detail::BriefPause(spins);
  }
  void unlock() { state_.fetch_and(~kWriter, std::memory_order_release); }

 private:
  static constexpr std::uint32_t kWriter = 1u << 31;
  std::atomic<std::uint32_t> state_{0};
};

}  // namespace engine
