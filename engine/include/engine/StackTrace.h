// Stack traces of the calling thread, in the two shapes the toolkit's error reports read:
// the log's ("Class:Method (args) (at file:line)", one frame a line) and the exception's
// ("  at Namespace.Class.Method (args) [0x0] in file:line").
#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

// Captures the calling thread's stack in the log trace shape, one frame a line, skipping
// `skip` innermost frames beyond this function. Resolves names and file:line when the
// build has symbols.
std::string CaptureLogStackTrace(int skip = 0);
// The same frames in the exception trace shape:
//   "  at Namespace.Class.Method (args) [0x0] in file:line"
std::string CaptureExceptionStackTrace(int skip = 0);

// One capture of the calling thread's stack, kept as raw return addresses until its text
// is asked for. Looking frames up the first time a place in the program is seen reads
// that part of the program's line tables, which takes milliseconds; a capture lets a
// caller that must not stall hand that work to another thread. Copies share one capture.
class CapturedStack {
 public:
  CapturedStack() = default;  // no frames: the text is empty
  // The calling thread's stack, `skip` innermost frames beyond the capture machinery left out.
  static CapturedStack Here(int skip = 0);
  // A stack that is text already (an exception's, or an entry raised with its text).
  static CapturedStack FromText(std::string logText);

  bool Empty() const noexcept { return !state_; }
  // The log trace shape, one frame a line. Looks frames up the first time (any thread).
  const std::string& LogText() const;
  // The exception trace shape of the same frames (a captured stack only; empty for text).
  std::string ExceptionText() const;
  // The text when it can be had without looking anything up (every frame of it seen
  // before), else null. Never waits on a lookup.
  const std::string* TryLogText() const;
  // Looks the frames up on the one thread kept for that, then calls `then` with the text
  // there. Calls run in the order they were made.
  void WhenResolved(std::function<void(const std::string&)> then) const;

 private:
  struct State;
  const std::string* Text(bool lookUp) const;
  std::shared_ptr<State> state_;
};

// Waits until every WhenResolved call made so far has run; true when that happened in time.
bool WaitForResolvedStacks(std::chrono::milliseconds limit);

namespace detail {
// One capture, both shapes (either pointer may be null).
void CaptureStackTraces(int skip, std::string* logShape, std::string* exceptionShape);
// One frame, from its demangled C++ name, as a line of each shape. An empty file means
// the build has no line information for it.
std::string FormatLogFrame(std::string_view demangled, std::string_view file, unsigned line);
std::string FormatExceptionFrame(std::string_view demangled, std::string_view file, unsigned line);
}  // namespace detail

}  // namespace engine
