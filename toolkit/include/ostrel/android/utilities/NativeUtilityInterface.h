// NativeUtilityInterface (Android): one object of the toolkit's Android plug-in class,
// called by name through the native plug-in bridge.
#pragma once
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include "platform/NativeBridge.h"

namespace Ostrel::ToolkitLibrary::detail { struct UtilitiesTestAccess; }

namespace Ostrel::ToolkitLibrary::UtilitiesCore::Android {

class NativeUtilityInterface : public platform::Android::NativeAndroidJavaObjectWrapper {
 public:
  struct Native {
    static constexpr const char* kClassName = "com.ostrel.android.toolkitplugins.features.utilities.Utilities";
    struct Method {
      static constexpr const char* GET_LOCALE = "getLocale";
      static constexpr const char* IS_VIBRATION_AVAILABLE = "isVibrationAvailable";
      static constexpr const char* VIBRATE = "vibrate";
    };
  };

  // A new plug-in object, its constructor given the Android context `context` wraps.
  explicit NativeUtilityInterface(const platform::Android::NativeContext& context);

  const platform::Android::NativeActivity& Activity() const { return _activity; }

  // Class-level "getLocale": the device's country code, passed on unchanged.
  static std::string GetCountryCode();
  bool IsVibrationSupported() const;
  void Vibrate(int milliseconds) const;

 private:
  friend struct Ostrel::ToolkitLibrary::detail::UtilitiesTestAccess;
  // The plug-in's class object, made on first need and reused.
  static const platform::Android::AndroidJavaClass& GetClass();

  platform::Android::NativeActivity _activity;
  static inline std::mutex _classLock;
  static inline std::optional<platform::Android::AndroidJavaClass> _nativeClass;
};

}  // namespace Ostrel::ToolkitLibrary::UtilitiesCore::Android
