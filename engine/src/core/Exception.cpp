// Where an exception is thrown, in both trace shapes. The frames are captured at the throw
// and looked up only when a shape is first read: an exception that is caught and handled
// never pays for the lookup.
#include "engine/Exception.h"
#include <mutex>
#include <string>
#include "engine/StackTrace.h"

namespace engine {

struct Exception::Trace {
  CapturedStack captured;  // empty when given as text
  std::once_flag once;
  std::optional<std::string> exceptionShape, logShape;

  void Resolve() {
    std::call_once(once, [this] {
      if (!captured.Empty()) {
        exceptionShape = captured.ExceptionText();
        logShape = captured.LogText();
      }
    });
  }
};

void Exception::CaptureStackTrace(int skip) {
  trace_ = std::make_shared<Trace>();
  trace_->captured = CapturedStack::Here(skip);
}

void Exception::SetStackTrace(std::optional<std::string> text) {
  trace_ = std::make_shared<Trace>();
  std::call_once(trace_->once, [&] { trace_->exceptionShape = std::move(text); });
}

const std::optional<std::string>& Exception::StackTrace() const {
  static const std::optional<std::string> none;
  if (!trace_) return none;
  trace_->Resolve();
  return trace_->exceptionShape;
}

const std::optional<std::string>& Exception::LogStackTrace() const {
  static const std::optional<std::string> none;
  if (!trace_) return none;
  trace_->Resolve();
  return trace_->logShape;
}

const CapturedStack* Exception::ThrowSite() const {
  return trace_ && !trace_->captured.Empty() ? &trace_->captured : nullptr;
}

}  // namespace engine
