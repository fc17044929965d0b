// The process's Java runtime slot. Nothing installs one on the desktop, so every Android
// call there ends in JavaException.
#include "platform/NativeBridgeAndroid.h"
#include <mutex>

namespace platform::Android {

namespace {
std::mutex runtimeLock;
std::shared_ptr<JavaRuntime>& Slot() {
  static std::shared_ptr<JavaRuntime> runtime;
  return runtime;
}
}  // namespace

std::shared_ptr<JavaRuntime> JavaRuntime::Current() {
  std::lock_guard lock(runtimeLock);
  return Slot();
}

void JavaRuntime::SetCurrent(std::shared_ptr<JavaRuntime> runtime) {
  std::lock_guard lock(runtimeLock);
  Slot() = std::move(runtime);
}

std::shared_ptr<JavaRuntime> JavaRuntime::Require() {
  auto runtime = Current();
  if (!runtime) throw JavaException("No Android runtime in this process");
  return runtime;
}

NativeContext NativeContext::Current() {
  auto runtime = JavaRuntime::Require();
  return NativeContext(AndroidJavaObject(runtime, runtime->CurrentActivity()));
}

}  // namespace platform::Android
