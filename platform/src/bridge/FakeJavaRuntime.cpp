// The fake Java runtime: registered classes, recorded calls, objects by number.
#include "platform/NativeBridgeFakeJava.h"

namespace platform::Android {

// The activity's class starts registered with an empty spec, so a call on the activity passes the
// object and class checks in Call and then fails with NoSuchMethodError until RegisterClass
// supplies its methods.
FakeJavaRuntime::FakeJavaRuntime() {
  classes_[kActivityClass] = ClassSpec{};
  activity_ = JavaObjectRef{nextId_++, kActivityClass};
  objects_.push_back(activity_);
}

// Replaces the whole earlier spec of that name rather than merging into it. Objects hold just
// their class name, so existing ones use the new spec from their next call.
void FakeJavaRuntime::RegisterClass(std::string className, ClassSpec spec) {
  std::lock_guard lock(mutex_);
  classes_[std::move(className)] = std::move(spec);
}

std::vector<FakeJavaRuntime::RecordedCall> FakeJavaRuntime::Calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

void FakeJavaRuntime::ClearCalls() {
  std::lock_guard lock(mutex_);
  calls_.clear();
}

std::vector<JavaObjectRef> FakeJavaRuntime::ObjectsOf(const std::string& className) const {
  std::lock_guard lock(mutex_);
  std::vector<JavaObjectRef> out;
  for (const auto& o : objects_)
    if (o.className == className) out.push_back(o);
  return out;
}

JavaObjectRef FakeJavaRuntime::NewObject(const std::string& className, const std::vector<JavaValue>& args) {
  std::function<void(const std::vector<JavaValue>&)> ctor;
  JavaObjectRef ref;
  {
    std::lock_guard lock(mutex_);
    // Recorded before the lookup, so an attempt on an unregistered class still shows up in Calls.
    calls_.push_back({className, "<init>", args});
    auto it = classes_.find(className);
    if (it == classes_.end()) throw JavaException("java.lang.ClassNotFoundException: " + className);
    // Copied out so that it runs with the lock released: the body can take its time or use this
    // runtime again, and a concurrent RegisterClass cannot destroy it midway.
    ctor = it->second.constructor;
    ref = JavaObjectRef{nextId_++, className};
  }
  if (ctor) ctor(args);  // may throw, as a Java constructor may
  // The object is listed after its constructor returns. If that throws, the number is spent and
  // the call stays recorded, but ObjectsOf never shows the object and Call would reject it.
  std::lock_guard lock(mutex_);
  objects_.push_back(ref);
  return ref;
}

JavaValue FakeJavaRuntime::CallStatic(const std::string& className, const std::string& method,
                                      const std::vector<JavaValue>& args) {
  StaticMethod body;
  {
    std::lock_guard lock(mutex_);
    calls_.push_back({className, method, args});
    auto it = classes_.find(className);
    if (it == classes_.end()) throw JavaException("java.lang.ClassNotFoundException: " + className);
    auto m = it->second.staticMethods.find(method);
    if (m == it->second.staticMethods.end())
      throw JavaException("java.lang.NoSuchMethodError: static " + className + "." + method);
    body = m->second;
  }
  // A method registered with an empty body is a valid stub: the call is recorded and a default
  // JavaValue comes back.
  return body ? body(args) : JavaValue{};
}

JavaValue FakeJavaRuntime::Call(const JavaObjectRef& object, const std::string& method,
                                const std::vector<JavaValue>& args) {
  Method body;
  {
    std::lock_guard lock(mutex_);
    calls_.push_back({object.className, method, args});
    // The object is checked before its class, so an unknown reference gives NullPointerException
    // even when its class is not registered either.
    bool known = false;
    for (const auto& o : objects_) known = known || o == object;
    if (!known) throw JavaException("java.lang.NullPointerException: no such object");
    auto it = classes_.find(object.className);
    if (it == classes_.end()) throw JavaException("java.lang.ClassNotFoundException: " + object.className);
    auto m = it->second.methods.find(method);
    if (m == it->second.methods.end())
      throw JavaException("java.lang.NoSuchMethodError: " + object.className + "." + method);
    body = m->second;
  }
  return body ? body(object, args) : JavaValue{};
}

JavaObjectRef FakeJavaRuntime::CurrentActivity() {
  std::lock_guard lock(mutex_);
  return activity_;
}

}  // namespace platform::Android
