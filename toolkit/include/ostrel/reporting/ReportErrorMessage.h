/// \file
/// ReportErrorMessage: the error part of an error report, from a log entry or an exception,
/// with the two parsers that turn the engine's stack-trace texts into structured lines.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include "engine/Exception.h"
#include "ostrel/json/ToolkitJson.h"

namespace Ostrel::ToolkitLibrary {

/// One parsed line of a stack trace.
struct ReportErrorStackTraceLineMessage {
  int LineNumber = 0;                     ///< 0 when none was found
  std::optional<std::string> ClassName;   ///< with namespace where the trace gives one
  std::optional<std::string> FileName;    ///< or the rest of a line of another shape
  std::optional<std::string> MethodName;  ///< with its parameter list: Tick(int)

  /// Same fields.
  bool operator==(const ReportErrorStackTraceLineMessage&) const = default;
  /// Every line shows as its type's name when a list of lines is written as text; the
  /// reporting service's duplicate key relies on that (it counts lines, not their contents).
  std::string ToString() const { return "Ostrel.ToolkitLibrary.ReportErrorStackTraceLineMessage"; }

  static constexpr auto Fields() {
    using M = ReportErrorStackTraceLineMessage;
    return std::tuple{Field("LineNumber", &M::LineNumber), Field("ClassName", &M::ClassName),
                      Field("FileName", &M::FileName), Field("MethodName", &M::MethodName)};
  }
};

/// The error of a report: from a log entry, or an exception with its chain of inner ones.
struct ReportErrorMessage {
  std::shared_ptr<ReportErrorMessage> InnerError;  ///< exception reports only
  std::shared_ptr<engine::ExceptionData> Data;     ///< the exception's own map, not a copy
  std::optional<std::string> ClassName;            ///< fully qualified type name
  /// The log entry's message or the exception's.
  std::optional<std::string> Message;
  /// The stack trace, parsed line by line.
  std::optional<std::vector<ReportErrorStackTraceLineMessage>> StackTrace;

  /// Empty.
  ReportErrorMessage() = default;
  /// A log entry: the message and its log-shaped trace.
  ReportErrorMessage(std::optional<std::string> message, const std::optional<std::string>& stackTrace);
  /// An exception, down its whole chain of inner exceptions.
  explicit ReportErrorMessage(const engine::Exception& exception);

  /// The log trace shape ("Class:Method (args) (at file:line)"). An absent text gives the
  /// single "none" line; blank lines are skipped.
  static std::vector<ReportErrorStackTraceLineMessage> ParseLogStackTrace(
      const std::optional<std::string>& stackTrace);
  /// How many lines ParseLogStackTrace keeps from a present text, without parsing them.
  static std::size_t LogStackTraceLineCount(std::string_view stackTrace);
  /// The exception trace shape ("  at Ns.Class.Method (args) [0x0] in file:line"). An absent
  /// text gives the single "none" line; every piece between line feeds is a line, empty ones too.
  static std::vector<ReportErrorStackTraceLineMessage> ParseExceptionStackTrace(
      const std::optional<std::string>& stackTrace);

  static constexpr auto Fields() {
    using M = ReportErrorMessage;
    return std::tuple{Field("InnerError", &M::InnerError), Field("Data", &M::Data),
                      Field("ClassName", &M::ClassName), Field("Message", &M::Message),
                      Field("StackTrace", &M::StackTrace)};
  }
};

}  // namespace Ostrel::ToolkitLibrary
