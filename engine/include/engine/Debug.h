// The platform log: entries of five types, printed, traced, and raised on a notification
// that fires on the thread that logged. Error, exception and assert entries carry a stack
// trace captured where they were logged, in the engine's log trace shape:
//   Class:Method (args) (at file:line)
#pragma once
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include "engine/Event.h"

namespace engine {

class Exception;
class CapturedStack;

enum class LogType { Error, Assert, Warning, Log, Exception };
std::string_view LogTypeName(LogType t);  // "Error", "Assert", "Warning", "Log", "Exception"

struct Debug {
  static void Log(std::string_view message);
  static void LogWarning(std::string_view message);
  static void LogError(std::string_view message);
  static void LogException(const Exception& e);
  static void LogAssertion(std::string_view message);
  static void Assert(bool condition, std::string_view message = "Assertion failed");

  // (message, stack-trace text, type). Raised on the logging thread, any thread.
  static Event<const std::string&, const std::string&, LogType>& logMessageReceived();

  // A handler of the same notification that takes the entry's stack as captured: while
  // only such handlers listen (and nothing prints or takes the output), an entry's frames
  // are not looked up on the logging thread at all. Entries raised on logMessageReceived
  // directly reach it with their text as the stack.
  using EntryHandler = std::function<void(const std::string& message, const CapturedStack& stack, LogType type)>;
  static EventToken AddEntryHandler(EntryHandler handler);
  static void RemoveEntryHandler(EventToken token);

  // Where entries are printed (default: standard error for warnings and worse, standard
  // output otherwise). Quiet mode prints nothing; the notification and the trace still run.
  static void SetQuiet(bool quiet);

  // (type, message, stack-trace text). Takes the place of the printing above for every
  // entry, quiet or not, on the thread that logged; the notification and the trace still
  // run. An empty output restores the printing. A program's own log file and terminal
  // rules go here.
  using Output = std::function<void(LogType, const std::string&, const std::string&)>;
  static void SetOutput(Output output);
  // The same for an output that takes the entry's stack as captured, so it may write the
  // entry once its frames are known instead of holding up the thread that logged.
  using EntryOutput = std::function<void(LogType, const std::string& message, const CapturedStack& stack)>;
  static void SetEntryOutput(EntryOutput output);
};

// Code the engine calls back (hooks, button and toggle handlers, routines, tween actions,
// physics and clip notifications, the engine's own events) may fail; like an Update, such a
// failure becomes one exception entry, so error reporting sees it, and the caller goes on.
void LogCaught(std::exception_ptr e);
template <class F>
void CallGuarded(F&& call) {
  try {
    std::forward<F>(call)();
  } catch (...) {
    LogCaught(std::current_exception());
  }
}

}  // namespace engine
