// Feature interfaces from an implementation table, the bridge's errors, and calls into
// Android classes through the fake Java runtime.
#include <gtest/gtest.h>
#include "support/LogCapture.h"
#include "engine/Device.h"
#include "platform/NativeBridge.h"
#include "platform/NativeBridgeFakeJava.h"

namespace {

using engine::RuntimePlatform;
using platform::NativeFeatureActivator;
using platform::NativeFeatureRuntimeConfiguration;
using platform::NativeFeatureRuntimePackage;

// IGreeter has no base in common with NativeFeatureInterfaceBase. An implementation inherits from
// both, and getting from one to the other takes a dynamic_cast.
struct IGreeter {
  virtual ~IGreeter() = default;
  virtual std::string Hello() = 0;
};
struct AndroidGreeter : platform::NativeFeatureInterfaceBase, IGreeter {
  AndroidGreeter() : NativeFeatureInterfaceBase(true) {}
  std::string Hello() override { return "android"; }
};
struct PortableGreeter : platform::NativeFeatureInterfaceBase, IGreeter {
  PortableGreeter() : NativeFeatureInterfaceBase(false) {}
  std::string Hello() override { return "portable"; }
};
// Has the feature base, so a factory may return it, but not IGreeter, so it cannot serve a request
// for that interface.
struct NotAGreeter : platform::NativeFeatureInterfaceBase {
  NotAGreeter() : NativeFeatureInterfaceBase(true) {}
};

// The second and third strings joined by a dot are the class name that warnings show:
// "Greeter.Android.AndroidGreeter".
const NativeFeatureRuntimePackage kAndroid{"Greeter.AndroidModule", "Greeter.Android", "AndroidGreeter"};
const NativeFeatureRuntimePackage kIos{"Greeter.iOSModule", "Greeter.iOS", "IosGreeter"};  // never registered
const NativeFeatureRuntimePackage kPortable{"Greeter", "Greeter", "PortableGreeter"};

// Two platforms have a package of their own. The second argument is the fallback, used when no
// entry matches the platform or when the matching one cannot be used.
NativeFeatureRuntimeConfiguration Table() {
  return NativeFeatureRuntimeConfiguration({{{RuntimePlatform::Android}, kAndroid}, {{RuntimePlatform::IPhonePlayer}, kIos}},
                                           kPortable);
}

class FeatureBridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Registration is static and a later one for the same package replaces the earlier.
    // Registering again before each test therefore undoes the failing factories that another test
    // puts in for kAndroid.
    NativeFeatureActivator::Register(kAndroid, [] { return std::make_shared<AndroidGreeter>(); });
    NativeFeatureActivator::Register(kPortable, [] { return std::make_shared<PortableGreeter>(); });
  }
  // The platform is static state too, so it goes back to LinuxPlayer for whichever test runs next.
  void TearDown() override { engine::Application::SetPlatform(RuntimePlatform::LinuxPlayer); }
};

TEST_F(FeatureBridgeTest, PicksTheRunningPlatformsPackageOrFallsBack) {
  struct Case {
    RuntimePlatform platform;
    bool isAvailable;
    const char* expected;
    std::size_t warnings;
  };
  // A warning is expected just where a package was chosen but could not be created. The last case
  // passes isAvailable as false, so Android's package is passed over and the fallback comes
  // without a log line.
  for (const Case& c : {Case{RuntimePlatform::Android, true, "android", 0},
                        Case{RuntimePlatform::LinuxPlayer, true, "portable", 0},  // no package: quiet fallback
                        Case{RuntimePlatform::IPhonePlayer, true, "portable", 1},  // class missing: logged
                        Case{RuntimePlatform::Android, false, "portable", 0}}) {
    // Made anew in each round, so a case counts its own warnings and not those of the cases before
    // it.
    lunder_test::LogCapture logs;
    engine::Application::SetPlatform(c.platform);
    auto greeter = NativeFeatureActivator::CreateInterface<IGreeter>(Table(), c.isAvailable);
    ASSERT_TRUE(greeter);
    EXPECT_EQ(greeter->Hello(), c.expected);
    // AndroidGreeter passes true to its base and PortableGreeter false, so IsAvailable tells a
    // caller whether it got the real feature or the fallback.
    EXPECT_EQ(dynamic_cast<platform::NativeFeatureInterfaceBase&>(*greeter).IsAvailable(),
              std::string(c.expected) == "android");
    EXPECT_EQ(logs.Messages(engine::LogType::Warning).size(), c.warnings) << static_cast<int>(c.platform);
  }
}

TEST_F(FeatureBridgeTest, AConstructorThatFailsOrTheWrongClassFallsBackWithALogLine) {
  engine::Application::SetPlatform(RuntimePlatform::Android);
  // The first factory throws and the second returns an object of the wrong type. Both must end the
  // same way: the portable greeter, and one warning that names the class that failed.
  for (NativeFeatureActivator::Factory bad :
       {NativeFeatureActivator::Factory([]() -> std::shared_ptr<platform::NativeFeatureInterfaceBase> {
          // The lambda states its return type because a body that only throws would be deduced as
          // void and would not convert to Factory.
          throw platform::Android::JavaException("no plug-in");
        }),
        NativeFeatureActivator::Factory([] { return std::make_shared<NotAGreeter>(); })}) {
    NativeFeatureActivator::Register(kAndroid, bad);
    lunder_test::LogCapture logs;
    EXPECT_EQ(NativeFeatureActivator::CreateInterface<IGreeter>(Table(), true)->Hello(), "portable");
    auto warnings = logs.Messages(engine::LogType::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("Greeter.Android.AndroidGreeter"), std::string::npos) << warnings[0];
  }
}

TEST_F(FeatureBridgeTest, WithoutAFallbackClassCreationFails) {
  // The table is empty and the fallback package has no factory, so there is nothing left to try.
  // The request throws instead of returning null.
  NativeFeatureRuntimeConfiguration broken({}, NativeFeatureRuntimePackage{"Nowhere", "Nowhere", "Nothing"});
  EXPECT_THROW(NativeFeatureActivator::CreateInterface<IGreeter>(broken, true), engine::Exception);
}

TEST(BridgeErrors, ExactMessages) {
  EXPECT_EQ(platform::PluginNotConfiguredException("Native").Message(),
            "Please configure Native plugin, before you start using it in your project.");
  std::shared_ptr<int> none;
  // Caught by hand because the message is compared as well. FAIL is reached only if nothing is
  // thrown.
  try {
    platform::ArgumentCheck::IsNotNull(none, "settings");
    FAIL();
  } catch (const platform::ArgumentNullException& e) {
    EXPECT_EQ(e.Message(), "Arg settings is null.");
  }
  EXPECT_NO_THROW(platform::ArgumentCheck::IsNotNull(std::make_shared<int>(1), "settings"));
  // The check takes optionals as well as pointers, and an optional without a value counts as null.
  EXPECT_THROW(platform::ArgumentCheck::IsNotNull(std::optional<int>(), "x"), platform::ArgumentNullException);
}

TEST(PackageDefinition, PersistentDataFolderDefaultsToThePackageName) {
  // Without a sixth argument the folder takes the package name, "com.a". With one, as for "com.b",
  // the folder is "bee" and the name is not used.
  platform::PackageDefinition own("com.a", "A", "1", "Assets/A", "Assets/Resources");
  platform::PackageDefinition named("com.b", "B", "1", "Assets/B", "Assets/Resources", "bee");
  EXPECT_EQ(own.GetPersistentDataPath(), engine::Application::persistentDataPath() + "/com.a");
  EXPECT_EQ(named.GetPersistentDataPath(), engine::Application::persistentDataPath() + "/bee");
}

// --- Android calls ------------------------------------------------------------------------

using platform::Android::AndroidJavaClass;
using platform::Android::AndroidJavaObject;
using platform::Android::FakeJavaRuntime;
using platform::Android::JavaException;
using platform::Android::JavaRuntime;
using platform::Android::JavaValue;

// Each test gets a fresh fake runtime and installs it as the current one, keeping its own pointer
// so it can read the recorded calls. TearDown clears the current runtime, and the test for having
// no runtime depends on that.
class AndroidCallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    java = std::make_shared<FakeJavaRuntime>();
    java->RegisterClass(
        "com.example.Box",
        {.constructor = {},
         .methods = {{"twice", [](const auto&, const std::vector<JavaValue>& a) { return JavaValue(2 * std::get<int>(a[0])); }},
                     {"poke", {}}},
         .staticMethods = {{"name", [](const auto&) { return JavaValue(std::string("box")); }}}});
    JavaRuntime::SetCurrent(java);
  }
  void TearDown() override { JavaRuntime::SetCurrent(nullptr); }
  std::shared_ptr<FakeJavaRuntime> java;
};

TEST_F(AndroidCallTest, CallsByNameAreMadeAndRecorded) {
  AndroidJavaObject box("com.example.Box", 3, std::string("s"), true);
  EXPECT_EQ(box.Call<int>("twice", 21), 42);
  // "poke" was registered with an empty handler. It can still be called, and it is recorded like
  // the others.
  box.Call("poke");
  EXPECT_EQ(AndroidJavaClass("com.example.Box").CallStatic<std::string>("name"), "box");
  using Call = FakeJavaRuntime::RecordedCall;
  // Constructor, instance and static calls share one list, in the order they were made. A
  // constructor is recorded under the name "<init>", and arguments keep their kinds: int 3, string
  // "s", bool true.
  EXPECT_EQ(java->Calls(), (std::vector<Call>{{"com.example.Box", "<init>", {3, std::string("s"), true}},
                                              {"com.example.Box", "twice", {21}},
                                              {"com.example.Box", "poke", {}},
                                              {"com.example.Box", "name", {}}}));
}

TEST_F(AndroidCallTest, UnknownClassesMethodsAndWrongResultKindsFail) {
  // A class that was not registered fails in the constructor already, before a method is called.
  EXPECT_THROW(AndroidJavaObject("com.example.Missing"), JavaException);
  AndroidJavaObject box("com.example.Box");
  EXPECT_THROW(box.Call("missing"), JavaException);
  // "twice" returns the int 2 here. Asking for a bool throws; the number is not converted.
  EXPECT_THROW(box.Call<bool>("twice", 1), JavaException);
  EXPECT_THROW(box.CallStatic("twice"), JavaException);  // an instance method, not class-level
}

TEST(AndroidWithoutRuntime, EveryCallFails) {
  // A runtime left behind by an earlier test would spoil the checks below, so its absence is
  // asserted first.
  ASSERT_EQ(JavaRuntime::Current(), nullptr);
  EXPECT_THROW(AndroidJavaObject("com.example.Box"), JavaException);
  EXPECT_THROW(AndroidJavaClass("com.example.Box"), JavaException);
  EXPECT_THROW(platform::Android::NativeContext::Current(), JavaException);
}

}  // namespace
