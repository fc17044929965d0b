// Routine: a C++20 coroutine run by the engine across frames, like a script's coroutine.
//
//   engine::Routine Blink(Ref<Image> img) {
//     co_await engine::WaitForSeconds{0.5f};   // scaled game time
//     co_await OtherRoutine();                 // nested: resumes when it ends
//     co_await engine::NextFrame{};
//     std::string body = co_await request;     // an AsyncResult<T> filled from any thread
//   }
//
// Write routines as member functions or pass values as parameters: a capturing lambda's
// captures dangle after its first suspension.
#pragma once
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace engine {

// --- What a routine can wait for ------------------------------------------------------
struct WaitForSeconds { float seconds; };          // scaled time; frozen at time scale 0
struct WaitForSecondsRealtime { float seconds; };  // unscaled time
struct NextFrame {};                               // resume in the next frame's routine phase
struct WaitForFixedUpdate {};                      // resume after the next physics step
struct WaitUntil { std::function<bool()> condition; };
struct WaitWhile { std::function<bool()> condition; };

// Identifies a started routine; awaitable (waits until that routine has ended).
struct RoutineHandle {
  std::uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
  bool operator==(const RoutineHandle&) const = default;
};

// A value produced outside the main thread (a web reply, an SDK answer). Set once from any
// thread; a routine that awaits it resumes in the first routine phase after it is set.
// While a routine waits on one, the engine counts it as outside work in flight (headless
// runs pace themselves to the clock then).
template <class T>
class AsyncResult {
 public:
  AsyncResult() : state_(std::make_shared<State>()) {}
  void Set(T value) const {
    std::lock_guard lock(state_->mutex);
    if (!state_->value) state_->value.emplace(std::move(value));
  }
  bool IsReady() const { std::lock_guard lock(state_->mutex); return state_->value.has_value(); }
  // Only valid once ready.
  T Value() const { std::lock_guard lock(state_->mutex); return *state_->value; }

 private:
  struct State { std::mutex mutex; std::optional<T> value; };
  std::shared_ptr<State> state_;
};

namespace detail {
// The wait a suspended routine frame is parked on. Evaluated by the scheduler in World.
struct RoutineWait {
  enum class Kind { None, Seconds, Realtime, Frame, Fixed, Until, While, Handle, External };
  Kind kind = Kind::None;
  float seconds = 0;                // Seconds / Realtime: the length asked for
  double deadline = -1;             // set by the scheduler when it first sees the wait
  std::function<bool()> condition;  // Until / While / External (ready test)
  std::uint64_t handle = 0;         // Handle
};
}  // namespace detail

class Routine {
 public:
  struct promise_type {
    detail::RoutineWait wait;
    std::coroutine_handle<promise_type> child;  // nested routine being awaited, if any
    std::exception_ptr error;

    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { error = std::current_exception(); }

    std::suspend_always await_transform(WaitForSeconds w) { Park(detail::RoutineWait::Kind::Seconds, w.seconds); return {}; }
    std::suspend_always await_transform(WaitForSecondsRealtime w) { Park(detail::RoutineWait::Kind::Realtime, w.seconds); return {}; }
    std::suspend_always await_transform(NextFrame) { Park(detail::RoutineWait::Kind::Frame, 0); return {}; }
    std::suspend_always await_transform(WaitForFixedUpdate) { Park(detail::RoutineWait::Kind::Fixed, 0); return {}; }
    std::suspend_always await_transform(WaitUntil w) {
      Park(detail::RoutineWait::Kind::Until, 0); wait.condition = std::move(w.condition); return {};
    }
    std::suspend_always await_transform(WaitWhile w) {
      Park(detail::RoutineWait::Kind::While, 0); wait.condition = std::move(w.condition); return {};
    }
    std::suspend_always await_transform(RoutineHandle h) {
      Park(detail::RoutineWait::Kind::Handle, 0); wait.handle = h.id; return {};
    }
    template <class T>
    auto await_transform(AsyncResult<T> r) {
      Park(detail::RoutineWait::Kind::External, 0);
      wait.condition = [r] { return r.IsReady(); };
      struct Awaiter {
        AsyncResult<T> r;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<>) const noexcept {}
        T await_resume() const { return r.Value(); }
      };
      return Awaiter{std::move(r)};
    }
    // Nested routine: the scheduler runs the child until it ends, then resumes this frame.
    std::suspend_always await_transform(Routine&& nested);

   private:
    void Park(detail::RoutineWait::Kind k, float s) { wait = {}; wait.kind = k; wait.seconds = s; }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) { if (h_) h_.destroy(); h_ = std::exchange(o.h_, {}); }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { if (h_) h_.destroy(); }

  explicit operator bool() const { return static_cast<bool>(h_); }
  // Hands the frame to the scheduler.
  Handle Release() { return std::exchange(h_, {}); }

 private:
  Handle h_;
};

inline std::suspend_always Routine::promise_type::await_transform(Routine&& nested) {
  Park(detail::RoutineWait::Kind::None, 0);
  child = nested.Release();
  return {};
}

}  // namespace engine
