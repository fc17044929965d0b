// Event<Args...>: a list of handlers that any thread may add to, remove from and raise.
// Raising calls a snapshot of the handlers in the order they were added, outside the lock,
// so a handler may add or remove handlers (or raise other events) without deadlocking; a
// handler removed meanwhile is still called by a raise that had already begun.
// Raise lets a handler's exception reach the raiser; RaiseEach hands it to the raiser's
// choice of handling and goes on with the rest.
#pragma once
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <utility>
#include <vector>

namespace engine {

using EventToken = std::uint64_t;

template <class... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;

  EventToken Add(Handler h) {
    std::unique_lock lock(mutex_);
    EventToken t = ++next_;
    auto list = handlers_ ? std::make_shared<List>(*handlers_) : std::make_shared<List>();
    list->push_back({t, std::make_shared<Handler>(std::move(h))});
    handlers_ = std::move(list);
    return t;
  }
  bool Remove(EventToken t) {
    std::unique_lock lock(mutex_);
    if (!handlers_) return false;
    for (auto it = handlers_->begin(); it != handlers_->end(); ++it) {
      if (it->first != t) continue;
      auto list = std::make_shared<List>(*handlers_);
      list->erase(list->begin() + (it - handlers_->begin()));
      handlers_ = std::move(list);
      return true;
    }
    return false;
  }
  void Clear() { std::unique_lock lock(mutex_); handlers_.reset(); }
  bool Empty() const { std::shared_lock lock(mutex_); return !handlers_ || handlers_->empty(); }
  std::size_t Count() const { std::shared_lock lock(mutex_); return handlers_ ? handlers_->size() : 0; }

  void Raise(Args... args) const {
    if (const auto list = Snapshot())
      for (auto& [t, h] : *list) (*h)(args...);
  }
  void operator()(Args... args) const { Raise(args...); }

  // As Raise, but a handler that throws does not keep the later ones from running: each
  // failure goes to `failed` (called with its std::exception_ptr) and the raise goes on.
  template <class OnFailure>
  void RaiseEach(OnFailure&& failed, Args... args) const {
    const auto list = Snapshot();
    if (!list) return;
    for (auto& [t, h] : *list) {
      try {
        (*h)(args...);
      } catch (...) {
        failed(std::current_exception());
      }
    }
  }

 private:
  using List = std::vector<std::pair<EventToken, std::shared_ptr<Handler>>>;

  // The list is never changed once published: a change publishes a new one, so a raise
  // takes the current list under a shared lock, without copying it. Events raised by many
  // threads at once (the log's, on every entry) then hold one another up the least.
  std::shared_ptr<const List> Snapshot() const {
    std::shared_lock lock(mutex_);
    return handlers_;
  }

  mutable std::shared_mutex mutex_;
  std::shared_ptr<const List> handlers_;  // null while there are none
  EventToken next_ = 0;
};

}  // namespace engine
