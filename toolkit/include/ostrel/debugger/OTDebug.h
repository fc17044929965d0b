/// \file
/// OTDebug: the toolkit's logger. It forwards texts to the platform log unchanged (callers
/// add their own "[Service] " prefix) and drops whatever falls below its threshold.
#pragma once
#include <atomic>
#include <exception>
#include <string>
#include "engine/Exception.h"
#include "ostrel/extensions/TextForm.h"

namespace Ostrel::ToolkitLibrary {

/// The toolkit's logger: texts go to the platform log unchanged, above a threshold.
class OTDebug {
 public:
  /// Thresholds, lowest first: All writes everything, Off nothing.
  enum class LogLevel { All = 0, Debug = 1, Info = 2, Warning = 3, Error = 4, Fatal = 5, Off = 6 };

  /// Sets the threshold (starts at All); any thread.
  static void SetLogLevel(LogLevel level) { _level.store(level, std::memory_order_relaxed); }
  /// The threshold now.
  static LogLevel GetLogLevel() { return _level.load(std::memory_order_relaxed); }

  /// Information level; written at All and Debug only.
  template <class T>
  static void Log(const T& log) { if (Allows(LogLevel::Debug)) WriteInfo(TextOf(log)); }
  /// Written from All up to Warning.
  template <class T>
  static void LogWarning(const T& log) { if (Allows(LogLevel::Warning)) WriteWarning(TextOf(log)); }
  /// Written from All up to Error.
  template <class T>
  static void LogError(const T& log) { if (Allows(LogLevel::Error)) WriteError(TextOf(log)); }
  /// Written from All up to Error, as an exception entry.
  static void LogException(const engine::Exception& log);
  /// Other exceptions are logged as a plain engine exception carrying their message.
  static void LogException(const std::exception& log);

 private:
  static bool Allows(LogLevel highestThreshold) { return GetLogLevel() <= highestThreshold; }
  static void WriteInfo(const std::string& text);
  static void WriteWarning(const std::string& text);
  static void WriteError(const std::string& text);

  /// Any thread may log while another changes the threshold.
  static inline std::atomic<LogLevel> _level{LogLevel::All};
};

}  // namespace Ostrel::ToolkitLibrary
