// A fake Java runtime for tests: classes are registered by name with the behaviour of the
// methods a test needs, and every call (class, method, arguments) is recorded in order.
//
//   auto java = std::make_shared<platform::Android::FakeJavaRuntime>();
//   java->RegisterClass("com.example.Utilities", {.methods = {{"vibrate", {}}}});
//   platform::Android::JavaRuntime::SetCurrent(java);
//   ... code under test ...
//   java->Calls()  // {"com.example.Utilities", "<init>", {activity}}, {..., "vibrate", {5}}
#pragma once
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>
#include "platform/NativeBridgeAndroid.h"

namespace platform::Android {

class FakeJavaRuntime : public JavaRuntime {
 public:
  // Instance methods get the object they are called on.
  using Method = std::function<JavaValue(const JavaObjectRef& self, const std::vector<JavaValue>& args)>;
  using StaticMethod = std::function<JavaValue(const std::vector<JavaValue>& args)>;

  // A registered class. An empty function stands for a method that returns void; a
  // constructor that is left empty accepts any arguments.
  struct ClassSpec {
    std::function<void(const std::vector<JavaValue>& args)> constructor;
    std::map<std::string, Method> methods;
    std::map<std::string, StaticMethod> staticMethods;
  };

  // One recorded call. Constructors are recorded under the method name "<init>".
  struct RecordedCall {
    std::string className;
    std::string method;
    std::vector<JavaValue> args;
    bool operator==(const RecordedCall&) const = default;
  };

  static constexpr const char* kActivityClass = "android.app.Activity";

  FakeJavaRuntime();

  void RegisterClass(std::string className, ClassSpec spec);
  std::vector<RecordedCall> Calls() const;
  void ClearCalls();
  // Objects created so far of that class, oldest first.
  std::vector<JavaObjectRef> ObjectsOf(const std::string& className) const;

  JavaObjectRef NewObject(const std::string& className, const std::vector<JavaValue>& args) override;
  JavaValue CallStatic(const std::string& className, const std::string& method,
                       const std::vector<JavaValue>& args) override;
  JavaValue Call(const JavaObjectRef& object, const std::string& method, const std::vector<JavaValue>& args) override;
  JavaObjectRef CurrentActivity() override;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, ClassSpec> classes_;
  std::vector<RecordedCall> calls_;
  std::vector<JavaObjectRef> objects_;
  std::uint64_t nextId_ = 1;
  JavaObjectRef activity_;
};

}  // namespace platform::Android
