// ReportErrorMessage: conversion of log entries and exceptions into a report's error record,
// and the two stack-trace parsers. Odd lines must never stop a report from being sent.
#include "ostrel/reporting/ReportErrorMessage.h"

#include <stdexcept>
#include "ReportText.h"
#include "ostrel/debugger/OTDebug.h"

namespace Ostrel::ToolkitLibrary {

using namespace reporting_detail;
using Line = ReportErrorStackTraceLineMessage;

namespace {

// Where the line that starts at `start` ends: the next CR or LF, or the end of the text.
// (A loop over the bytes: find_first_of searches its set once for every byte it passes.)
std::size_t LineEnd(std::string_view text, std::size_t start) {
  std::size_t end = start;
  while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
  return end;
}

Line NoneLine() { return Line{0, std::nullopt, std::string("none"), std::nullopt}; }

void LogParseFailure(const std::exception& e) {
  OTDebug::Log(std::string("[Reporter] Error parsing Quarn stack trace: ") + e.what());
}

// One line of the log shape: "Class:Method (args) (at file:line)". Lines are read through
// views of the trace; only the texts a record keeps are copied.
Line ParseLogLine(std::string_view l) {
  int n = 0;
  if (std::size_t i = LastPos(l, ":"); i != npos) {
    std::string_view tail = l.substr(i + 1);
    std::optional<std::int32_t> v;
    if (tail.find(')') == npos) {
      v = ParseInt32(tail);
    } else {
      std::string bare(tail);
      std::erase(bare, ')');
      v = ParseInt32(bare);
    }
    if (v) {
      n = *v;
      l = l.substr(0, i);
    }
  }
  std::optional<std::string> file;
  if (std::size_t j = LastPos(l, " (at "); j != npos) {
    file = std::string(l.substr(j + 5));
    l = l.substr(0, j);
  }
  std::size_t p = LastPos(l, "(");
  if (p == npos) return Line{n, std::nullopt, std::string(l), std::nullopt};

  std::optional<std::string> method;
  if (std::size_t c = LastPos(l, ":", p); c != npos) {
    method = ReplaceAll(Trim(l.substr(c + 1)), " (", "(");
    l = l.substr(0, c);
  }
  std::string_view cls = TrimView(l);
  if (cls.starts_with("at ")) cls.remove_prefix(3);
  return Line{n, std::string(cls), file, method};
}

// One line of the exception shape: "  at Ns.Class.Method (args) [0x0] in file:line".
Line ParseExceptionLine(std::string_view l) {
  std::size_t i = LastPos(l, ":");
  if (i == npos) return Line{0, std::nullopt, std::string(l), std::nullopt};
  auto v = ParseInt32(l.substr(i + 1));
  if (!v) {
    std::size_t at = FirstPos(l, "at ");
    return Line{0, std::nullopt, std::string(at == npos ? l : l.substr(at + 3)), std::nullopt};
  }
  l = l.substr(0, i);
  std::size_t k = LastPos(l, "] in ");
  if (k == npos) return Line{*v, std::nullopt, std::string(l), std::nullopt};

  std::optional<std::string> file;
  if (std::string_view f = l.substr(k + 5); f != "<filename unknown>") file = std::string(f);
  std::string_view s = l.substr(0, k);
  std::optional<std::string> method;
  if (std::size_t p = LastPos(s, "("); p != npos) {
    if (std::size_t d = LastPos(s, ".", p); d != npos) {
      std::size_t e = FirstPos(s, "[0x");
      if (e == npos) e = s.size();
      // An address marker before the method's dot leaves no room for a method name.
      if (e < d + 1) throw std::out_of_range("Length cannot be less than zero.");
      method = ReplaceAll(Trim(s.substr(d + 1, e - d - 1)), " (", "(");
      s = s.substr(0, d);
    }
  }
  std::optional<std::string> cls;
  if (std::size_t at = FirstPos(s, "at "); at != npos) cls = std::string(s.substr(at + 3));
  return Line{*v, cls, file, method};
}

}  // namespace

std::vector<Line> ReportErrorMessage::ParseLogStackTrace(const std::optional<std::string>& stackTrace) {
  std::vector<Line> out;
  if (!stackTrace) {
    out.push_back(NoneLine());
    return out;
  }
  try {
    const std::string_view text = *stackTrace;
    out.reserve(LogStackTraceLineCount(text));
    std::size_t start = 0;
    while (start <= text.size()) {
      const std::size_t end = LineEnd(text, start);
      if (end > start) out.push_back(ParseLogLine(text.substr(start, end - start)));
      start = end + 1;
    }
  } catch (const std::exception& e) {
    LogParseFailure(e);
  }
  return out;
}

std::size_t ReportErrorMessage::LogStackTraceLineCount(std::string_view text) {
  // The same walk as ParseLogStackTrace: one line per non-empty piece between CR/LF.
  std::size_t count = 0;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = LineEnd(text, start);
    if (end > start) ++count;
    start = end + 1;
  }
  return count;
}

std::vector<Line> ReportErrorMessage::ParseExceptionStackTrace(const std::optional<std::string>& stackTrace) {
  std::vector<Line> out;
  if (!stackTrace) {
    out.push_back(NoneLine());
    return out;
  }
  try {
    const std::string_view text = *stackTrace;
    std::size_t start = 0;
    for (;;) {
      std::size_t end = text.find('\n', start);
      out.push_back(ParseExceptionLine(text.substr(start, end == npos ? npos : end - start)));
      if (end == npos) break;
      start = end + 1;
    }
  } catch (const std::exception& e) {
    LogParseFailure(e);
  }
  return out;
}

ReportErrorMessage::ReportErrorMessage(std::optional<std::string> message,
                                       const std::optional<std::string>& stackTrace)
    : Message(std::move(message)), StackTrace(ParseLogStackTrace(stackTrace)) {}

ReportErrorMessage::ReportErrorMessage(const engine::Exception& exception)
    : Data(exception.Data()),
      ClassName(exception.FullTypeName()),
      Message(exception.TypeName() + ": " + exception.Message()),
      StackTrace(ParseExceptionStackTrace(exception.StackTrace())) {
  if (auto inner = exception.InnerException()) InnerError = std::make_shared<ReportErrorMessage>(*inner);
}

}  // namespace Ostrel::ToolkitLibrary
