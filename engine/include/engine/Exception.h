// engine::Exception: the platform's exception object as the toolkit's error reports read it:
// short and fully qualified type names, a message, the stack-trace text of the place it
// was thrown (absent if it never was), a key/value data map and an inner exception.
#pragma once
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include "engine/StackTrace.h"

namespace engine {

using ExceptionData = std::map<std::string, std::string>;

class Exception : public std::exception {
 public:
  explicit Exception(std::string message, std::shared_ptr<const Exception> inner = nullptr)
      : Exception("Exception", "System.Exception", std::move(message), std::move(inner)) {}
  Exception(std::string typeName, std::string fullTypeName, std::string message,
            std::shared_ptr<const Exception> inner = nullptr)
      : typeName_(std::move(typeName)), fullTypeName_(std::move(fullTypeName)),
        message_(std::move(message)), inner_(std::move(inner)),
        data_(std::make_shared<ExceptionData>()) {}

  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& TypeName() const { return typeName_; }
  const std::string& FullTypeName() const { return fullTypeName_; }
  const std::string& Message() const { return message_; }
  // The throw site; its frames are looked up the first time it is read.
  const std::optional<std::string>& StackTrace() const;
  // The same map for every copy of this exception (reports keep a reference, not a copy).
  std::shared_ptr<ExceptionData> Data() const { return data_; }
  std::shared_ptr<const Exception> InnerException() const { return inner_; }

  // Records where it is thrown; Throw() calls it. Keeps the same frames in the log shape
  // too, so logging the exception later shows where it was thrown.
  void CaptureStackTrace(int skip = 0);
  void SetStackTrace(std::optional<std::string> text);
  // The throw site in the log trace shape ("Class:Method (args) (at file:line)").
  const std::optional<std::string>& LogStackTrace() const;
  // The throw site as captured, for a log entry of this exception; null if never thrown
  // (or given its text with SetStackTrace).
  const CapturedStack* ThrowSite() const;

 private:
  struct Trace;
  std::string typeName_, fullTypeName_, message_;
  std::shared_ptr<const Exception> inner_;
  std::shared_ptr<ExceptionData> data_;
  std::shared_ptr<Trace> trace_;  // shared by copies: a thrown exception is copied
};

// Throws e with the stack trace of the caller recorded in it.
// (Throw's own frame is recognised by name and left out of the trace.)
template <class E>
[[noreturn]] void Throw(E e) {
  e.CaptureStackTrace(0);
  throw e;
}

// Common types, named as the toolkit's reports expect.
struct ArgumentException : Exception {
  explicit ArgumentException(std::string m)
      : Exception("ArgumentException", "System.ArgumentException", std::move(m)) {}
};
struct InvalidOperationException : Exception {
  explicit InvalidOperationException(std::string m)
      : Exception("InvalidOperationException", "System.InvalidOperationException", std::move(m)) {}
};
struct NullReferenceException : Exception {
  explicit NullReferenceException(std::string m = "Object reference not set to an instance of an object")
      : Exception("NullReferenceException", "System.NullReferenceException", std::move(m)) {}
};

}  // namespace engine
