// Calls into Android classes by name, as the toolkit's Android module makes them: create an
// object of a class, call its instance methods and its class-level methods, with plain
// arguments. The calls go to the process's Java runtime; a desktop process has none, so
// every call fails with JavaException (and feature creation falls back to its portable
// implementation). Tests install FakeJavaRuntime (NativeBridgeFakeJava.h).
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>
#include "engine/Exception.h"

namespace platform::Android {

// A reference to an object living in the Java runtime.
struct JavaObjectRef {
  std::uint64_t id = 0;
  std::string className;
  explicit operator bool() const { return id != 0; }
  bool operator==(const JavaObjectRef&) const = default;
};

// An array of Java objects (the constants of an enumeration, say).
using JavaObjectArray = std::vector<JavaObjectRef>;

// An argument or a result of a Java call. monostate is "void" (or Java null).
using JavaValue =
    std::variant<std::monostate, bool, int, std::int64_t, float, double, std::string, JavaObjectRef, JavaObjectArray>;

// A failed Java call: no runtime, an unknown class or method, a wrong result kind, or an
// exception thrown on the Java side.
class JavaException : public engine::Exception {
 public:
  explicit JavaException(std::string message)
      : engine::Exception("AndroidJavaException", "Platform.Android.AndroidJavaException", std::move(message)) {}
};

// What the bridge needs of a Java runtime.
class JavaRuntime {
 public:
  virtual ~JavaRuntime() = default;
  virtual JavaObjectRef NewObject(const std::string& className, const std::vector<JavaValue>& args) = 0;
  virtual JavaValue CallStatic(const std::string& className, const std::string& method,
                               const std::vector<JavaValue>& args) = 0;
  virtual JavaValue Call(const JavaObjectRef& object, const std::string& method,
                         const std::vector<JavaValue>& args) = 0;
  // The activity the application runs in, as an Android context object.
  virtual JavaObjectRef CurrentActivity() = 0;

  // The process's runtime; nullptr on the desktop. Tests install a fake one.
  static std::shared_ptr<JavaRuntime> Current();
  static void SetCurrent(std::shared_ptr<JavaRuntime> runtime);
  // Current(), or a JavaException saying there is no Android runtime.
  static std::shared_ptr<JavaRuntime> Require();
};

namespace detail {
template <class R>
R FromJavaValue(const JavaValue& v, std::string_view method);
template <class A>
JavaValue ToJavaValue(A&& a) {
  using D = std::remove_cvref_t<A>;
  if constexpr (std::is_same_v<D, JavaValue>) return a;
  else if constexpr (std::is_same_v<D, bool>) return JavaValue(a);
  else if constexpr (std::is_enum_v<D>) return JavaValue(static_cast<int>(a));
  else if constexpr (std::is_integral_v<D> && sizeof(D) <= sizeof(int)) return JavaValue(static_cast<int>(a));
  else if constexpr (std::is_integral_v<D>) return JavaValue(static_cast<std::int64_t>(a));
  else if constexpr (std::is_same_v<D, float>) return JavaValue(a);
  else if constexpr (std::is_same_v<D, double>) return JavaValue(a);
  else if constexpr (std::is_convertible_v<const D&, std::string_view>) return JavaValue(std::string(std::string_view(a)));
  else if constexpr (std::is_same_v<D, JavaObjectRef>) return JavaValue(a);
  else if constexpr (requires { a.GetRawObject(); }) return JavaValue(a.GetRawObject());
  else static_assert(sizeof(D) == 0, "not a Java argument kind");
}
template <class... A>
std::vector<JavaValue> Args(A&&... a) { return {ToJavaValue(std::forward<A>(a))...}; }
}  // namespace detail

// A Java object created by class name, whose methods are called by name.
class AndroidJavaObject {
 public:
  // Creates a new object of the class, passing the arguments to its constructor.
  template <class... A>
  explicit AndroidJavaObject(std::string className, A&&... args)
      : runtime_(JavaRuntime::Require()),
        ref_(runtime_->NewObject(className, detail::Args(std::forward<A>(args)...))) {}
  // Wraps an existing object.
  AndroidJavaObject(std::shared_ptr<JavaRuntime> runtime, JavaObjectRef ref)
      : runtime_(std::move(runtime)), ref_(std::move(ref)) {}

  template <class R = void, class... A>
  R Call(const std::string& method, A&&... args) const {
    return detail::FromJavaValue<R>(runtime_->Call(ref_, method, detail::Args(std::forward<A>(args)...)), method);
  }
  template <class R = void, class... A>
  R CallStatic(const std::string& method, A&&... args) const {
    return detail::FromJavaValue<R>(
        runtime_->CallStatic(ref_.className, method, detail::Args(std::forward<A>(args)...)), method);
  }

  const JavaObjectRef& GetRawObject() const { return ref_; }
  const std::string& ClassName() const { return ref_.className; }
  const std::shared_ptr<JavaRuntime>& Runtime() const { return runtime_; }

 private:
  std::shared_ptr<JavaRuntime> runtime_;
  JavaObjectRef ref_;
};

// A Java class, for its class-level methods.
class AndroidJavaClass {
 public:
  explicit AndroidJavaClass(std::string className)
      : runtime_(JavaRuntime::Require()), className_(std::move(className)) {}

  template <class R = void, class... A>
  R CallStatic(const std::string& method, A&&... args) const {
    return detail::FromJavaValue<R>(runtime_->CallStatic(className_, method, detail::Args(std::forward<A>(args)...)),
                                    method);
  }
  const std::string& ClassName() const { return className_; }

 private:
  std::shared_ptr<JavaRuntime> runtime_;
  std::string className_;
};

// The application's Android context (its current activity).
class NativeContext {
 public:
  explicit NativeContext(AndroidJavaObject context) : context_(std::move(context)) {}
  // Throws JavaException when there is no Android runtime.
  static NativeContext Current();
  const AndroidJavaObject& NativeObject() const { return context_; }

 private:
  AndroidJavaObject context_;
};

// A wrapper of the activity a context belongs to.
class NativeActivity {
 public:
  explicit NativeActivity(const NativeContext& context) : activity_(context.NativeObject()) {}
  const AndroidJavaObject& NativeObject() const { return activity_; }

 private:
  AndroidJavaObject activity_;
};

// Base of the toolkit's wrappers of one Android plug-in object: holds the object and
// forwards calls to it by name.
class NativeAndroidJavaObjectWrapper {
 public:
  virtual ~NativeAndroidJavaObjectWrapper() = default;
  const AndroidJavaObject& NativeObject() const { return object_; }

 protected:
  template <class... A>
  explicit NativeAndroidJavaObjectWrapper(std::string className, A&&... args)
      : object_(std::move(className), std::forward<A>(args)...) {}

  template <class R = void, class... A>
  R Call(const std::string& method, A&&... args) const { return object_.Call<R>(method, std::forward<A>(args)...); }
  template <class R = void, class... A>
  R CallStatic(const std::string& method, A&&... args) const {
    return object_.CallStatic<R>(method, std::forward<A>(args)...);
  }

 private:
  AndroidJavaObject object_;
};

namespace detail {
template <class R>
R FromJavaValue(const JavaValue& v, std::string_view method) {
  auto wrong = [&](std::string_view want) {
    return JavaException("Method " + std::string(method) + " did not return " + std::string(want));
  };
  if constexpr (std::is_void_v<R>) {
    return;
  } else if constexpr (std::is_same_v<R, JavaValue>) {
    return v;
  } else if constexpr (std::is_same_v<R, bool>) {
    if (auto* b = std::get_if<bool>(&v)) return *b;
    throw wrong("a boolean");
  } else if constexpr (std::is_same_v<R, int>) {
    if (auto* i = std::get_if<int>(&v)) return *i;
    throw wrong("an int");
  } else if constexpr (std::is_same_v<R, std::int64_t>) {
    if (auto* i = std::get_if<std::int64_t>(&v)) return *i;
    if (auto* i = std::get_if<int>(&v)) return *i;
    throw wrong("a long");
  } else if constexpr (std::is_same_v<R, std::string>) {
    if (auto* s = std::get_if<std::string>(&v)) return *s;
    if (std::holds_alternative<std::monostate>(v)) return std::string();
    throw wrong("a string");
  } else if constexpr (std::is_same_v<R, JavaObjectRef>) {
    if (auto* o = std::get_if<JavaObjectRef>(&v)) return *o;
    if (std::holds_alternative<std::monostate>(v)) return JavaObjectRef{};
    throw wrong("an object");
  } else if constexpr (std::is_same_v<R, JavaObjectArray>) {
    if (auto* a = std::get_if<JavaObjectArray>(&v)) return *a;
    throw wrong("an object array");
  } else {
    static_assert(sizeof(R) == 0, "not a Java result kind");
  }
}
}  // namespace detail

}  // namespace platform::Android
