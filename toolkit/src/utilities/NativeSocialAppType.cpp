// NativeSocialAppType: the plug-in's link-option constants by position and back.
#include "ostrel/utilities/NativeSocialAppType.h"

namespace Plugins::Ostrel::ToolkitLibrary::Runtime::Core::Utilities {

// Converts between eLinkOptionsAndroid and the Java enum's constants by position: CreateWithValue
// indexes the array from values(), and ReadFromValue casts ordinal() back. The round trip holds
// only while the C++ numbers follow the Java declaration order from 0.
platform::Android::AndroidJavaObject NativeSocialAppType::CreateWithValue(eLinkOptionsAndroid value) {
  auto runtime = platform::Android::JavaRuntime::Require();
  platform::Android::AndroidJavaClass enumClass(kClassName);
  auto constants = enumClass.CallStatic<platform::Android::JavaObjectArray>("values");
  auto index = static_cast<std::size_t>(static_cast<int>(value));
  // With three constants, 2 passes while 3 and -1 throw; the message shows the signed number.
  if (static_cast<int>(value) < 0 || index >= constants.size())
    throw platform::Android::JavaException("java.lang.ArrayIndexOutOfBoundsException: " +
                                           std::to_string(static_cast<int>(value)));
  return platform::Android::AndroidJavaObject(runtime, constants[index]);
}

eLinkOptionsAndroid NativeSocialAppType::ReadFromValue(const platform::Android::AndroidJavaObject& nativeValue) {
  return static_cast<eLinkOptionsAndroid>(nativeValue.Call<int>("ordinal"));
}

}  // namespace Plugins::Ostrel::ToolkitLibrary::Runtime::Core::Utilities
