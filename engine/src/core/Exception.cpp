// Where an exception is thrown, in both trace shapes.
#include "engine/Exception.h"
#include <string>
#include "engine/StackTrace.h"

namespace engine {

void Exception::CaptureStackTrace(int skip) {
  std::string log, exc;
  detail::CaptureStackTraces(skip, &log, &exc);
  stackTrace_ = std::move(exc);
  logStackTrace_ = std::move(log);
}

}  // namespace engine
