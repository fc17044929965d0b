/// \file
/// NativeUtilityInterface (Android): one object of the toolkit's Android plug-in class,
/// called by name through the native plug-in bridge.
#pragma once
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include "platform/NativeBridge.h"

namespace Ostrel::ToolkitLibrary::detail { struct UtilitiesTestAccess; }

namespace Ostrel::ToolkitLibrary::UtilitiesCore::Android {

/// The toolkit's Android plug-in object, called by name through the Java bridge.
class NativeUtilityInterface : public platform::Android::NativeAndroidJavaObjectWrapper {
 public:
  /// The plug-in's Java class and method names.
  struct Native {
    /// The Java class.
    static constexpr const char* kClassName = "com.ostrel.android.toolkitplugins.features.utilities.Utilities";
    /// The Java methods.
    struct Method {
      ///@{
      /// A method name.
      static constexpr const char* GET_LOCALE = "getLocale";
      static constexpr const char* IS_VIBRATION_AVAILABLE = "isVibrationAvailable";
      static constexpr const char* VIBRATE = "vibrate";
      ///@}
    };
  };

  /// A new plug-in object, its constructor given the Android context `context` wraps.
  explicit NativeUtilityInterface(const platform::Android::NativeContext& context);

  /// The activity the plug-in was made for.
  const platform::Android::NativeActivity& Activity() const { return _activity; }

  /// Class-level "getLocale": the device's country code, passed on unchanged.
  static std::string GetCountryCode();
  /// "isVibrationAvailable" of the plug-in object.
  bool IsVibrationSupported() const;
  /// "vibrate" of the plug-in object, for that many milliseconds.
  void Vibrate(int milliseconds) const;

 private:
  friend struct Ostrel::ToolkitLibrary::detail::UtilitiesTestAccess;
  /// The plug-in's class object, made on first need and reused.
  static const platform::Android::AndroidJavaClass& GetClass();

  platform::Android::NativeActivity _activity;
  static inline std::mutex _classLock;
  static inline std::optional<platform::Android::AndroidJavaClass> _nativeClass;
};

}  // namespace Ostrel::ToolkitLibrary::UtilitiesCore::Android
