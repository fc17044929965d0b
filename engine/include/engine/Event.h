// Event<Args...>: a list of handlers that any thread may add to, remove from and raise.
// Raising calls a snapshot of the handlers in the order they were added, outside the lock,
// so a handler may add or remove handlers (or raise other events) without deadlocking.
// Raise lets a handler's exception reach the raiser; RaiseEach hands it to the raiser's
// choice of handling and goes on with the rest.
#pragma once
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace engine {

using EventToken = std::uint64_t;

template <class... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;

  EventToken Add(Handler h) {
    std::lock_guard lock(mutex_);
    EventToken t = ++next_;
    handlers_.push_back({t, std::make_shared<Handler>(std::move(h))});
    return t;
  }
  bool Remove(EventToken t) {
    std::lock_guard lock(mutex_);
    for (auto it = handlers_.begin(); it != handlers_.end(); ++it)
      if (it->first == t) { handlers_.erase(it); return true; }
    return false;
  }
  void Clear() { std::lock_guard lock(mutex_); handlers_.clear(); }
  bool Empty() const { std::lock_guard lock(mutex_); return handlers_.empty(); }
  std::size_t Count() const { std::lock_guard lock(mutex_); return handlers_.size(); }

  void Raise(Args... args) const {
    for (auto& h : Snapshot()) (*h)(args...);
  }
  void operator()(Args... args) const { Raise(args...); }

  // As Raise, but a handler that throws does not keep the later ones from running: each
  // failure goes to `failed` (called with its std::exception_ptr) and the raise goes on.
  template <class OnFailure>
  void RaiseEach(OnFailure&& failed, Args... args) const {
    for (auto& h : Snapshot()) {
      try {
        (*h)(args...);
      } catch (...) {
        failed(std::current_exception());
      }
    }
  }

 private:
  std::vector<std::shared_ptr<Handler>> Snapshot() const {
    std::lock_guard lock(mutex_);
    std::vector<std::shared_ptr<Handler>> snapshot;
    snapshot.reserve(handlers_.size());
    for (auto& [t, h] : handlers_) snapshot.push_back(h);
    return snapshot;
  }

  mutable std::mutex mutex_;
  std::vector<std::pair<EventToken, std::shared_ptr<Handler>>> handlers_;
  EventToken next_ = 0;
};

}  // namespace engine
