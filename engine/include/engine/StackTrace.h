// Stack traces of the calling thread, in the two shapes the toolkit's error reports read:
// the log's ("Class:Method (args) (at file:line)", one frame a line) and the exception's
// ("  at Namespace.Class.Method (args) [0x0] in file:line").
#pragma once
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
// Loads symbol tables once so the first real capture is fast; call off the hot path.
void WarmUpStackTraces();

namespace detail {
// One capture, both shapes (either pointer may be null).
void CaptureStackTraces(int skip, std::string* logShape, std::string* exceptionShape);
// One frame, from its demangled C++ name, as a line of each shape. An empty file means
// the build has no line information for it.
std::string FormatLogFrame(std::string_view demangled, std::string_view file, unsigned line);
std::string FormatExceptionFrame(std::string_view demangled, std::string_view file, unsigned line);
}  // namespace detail

}  // namespace engine
