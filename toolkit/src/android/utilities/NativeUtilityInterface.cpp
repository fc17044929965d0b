// NativeUtilityInterface (Android): the plug-in object and its calls by name.
#include "ostrel/android/utilities/NativeUtilityInterface.h"

namespace Ostrel::ToolkitLibrary::UtilitiesCore::Android {

// Holds the Android plug-in object and forwards calls to it by name. Vibration goes through the
// instance built here from the context, while the country code goes through a class handle that
// needs no instance.
NativeUtilityInterface::NativeUtilityInterface(const platform::Android::NativeContext& context)
    : platform::Android::NativeAndroidJavaObjectWrapper(Native::kClassName, context.NativeObject()),
      _activity(context) {}

const platform::Android::AndroidJavaClass& NativeUtilityInterface::GetClass() {
  // The handle is created once, on first use; the lock keeps two threads from both creating it.
  std::lock_guard lock(_classLock);
  if (!_nativeClass) _nativeClass.emplace(Native::kClassName);
  return *_nativeClass;
}

std::string NativeUtilityInterface::GetCountryCode() {
  return GetClass().CallStatic<std::string>(Native::Method::GET_LOCALE);
}

bool NativeUtilityInterface::IsVibrationSupported() const {
  return Call<bool>(Native::Method::IS_VIBRATION_AVAILABLE);
}

void NativeUtilityInterface::Vibrate(int milliseconds) const { Call<void>(Native::Method::VIBRATE, milliseconds); }

}  // namespace Ostrel::ToolkitLibrary::UtilitiesCore::Android
