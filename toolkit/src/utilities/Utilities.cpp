// Utilities: the native interface chosen per platform, and the portable helpers (safe
// area, layers, identifiers, clock).
#include "ostrel/utilities/Utilities.h"
#include <mutex>
#include <vector>
#include "engine/Debug.h"
#include "engine/Device.h"
#include "ostrel/android/utilities/UtilityInterface.h"
#include "ostrel/internal/ImplementationBlueprint.h"
#include "ostrel/setup/ToolkitLibrarySettings.h"
#include "ostrel/utilities/SimpleNativeUtilityInterface.h"
#include "platform/Clock.h"
#include "platform/Crypto.h"

namespace Ostrel::ToolkitLibrary {

// Holds the one native utility interface that the static Utilities methods share, created on first
// use. NativeInterface registers the candidate implementations, lets the activator create one from
// the blueprint and caches it here under nativeInterfaceLock. Page opening, country code and
// vibration are forwarded to it, with page names read from the shared settings. The portable
// helpers also call NativeInterface first, so a failure to create it shows up before they do any
// work.
std::shared_ptr<UtilitiesCore::INativeUtilityInterface> Utilities::_nativeInterface;

namespace {
std::mutex nativeInterfaceLock;
}  // namespace

// Registers factories, not objects: an implementation is built only when its lambda is called.
// Packages from assemblies other than the Android one are skipped, and the simple portable
// implementation is registered for the fallback package.
void detail::RegisterUtilityImplementations() {
  auto config = ImplementationBlueprint::Utilities();
  for (const auto& entry : config->Packages()) {
    if (entry.package.assembly == ImplementationBlueprint::kAndroidAssembly)
      platform::NativeFeatureActivator::Register(
          entry.package, [] { return std::make_shared<UtilitiesCore::Android::UtilityInterface>(); });
  }
  platform::NativeFeatureActivator::Register(
      config->FallbackPackage(), [] { return std::make_shared<UtilitiesCore::SimpleNativeUtilityInterface>(); });
}

// The lock is held through registration and creation, so threads racing on the first call share
// one object. If creation throws, the pointer stays null and the next call registers and tries
// again. The returned reference is used after the lock is released and relies on the cached
// pointer staying in place.
UtilitiesCore::INativeUtilityInterface& Utilities::NativeInterface() {
  std::lock_guard lock(nativeInterfaceLock);
  if (!_nativeInterface) {
    detail::RegisterUtilityImplementations();
    auto config = ImplementationBlueprint::Utilities();
    _nativeInterface = platform::NativeFeatureActivator::CreateInterface<UtilitiesCore::INativeUtilityInterface>(
        *config, true);
  }
  return *_nativeInterface;
}

// Clears the cached Android class as well as the interface, so neither carries over. The inner
// block releases the first lock before the second is taken, so the two are never held together
// here.
void detail::UtilitiesTestAccess::Reset() {
  {
    std::lock_guard lock(nativeInterfaceLock);
    Utilities::_nativeInterface.reset();
  }
  std::lock_guard lock(UtilitiesCore::Android::NativeUtilityInterface::_classLock);
  UtilitiesCore::Android::NativeUtilityInterface::_nativeClass.reset();
}

std::int32_t Utilities::UnixTimestampUTC() {
  NativeInterface();
  return static_cast<std::int32_t>(platform::Clock::UnixSeconds());
}

// The interface is obtained before the settings, so if both are unavailable the caller sees the
// interface's exception. The other three page methods keep this order.
void Utilities::OpenFacebook() {
  auto& native = NativeInterface();
  native.OpenFacebook(ToolkitLibrarySettings::Instance()->UtilitySettings().Facebook());
}
void Utilities::OpenTwitter() {
  auto& native = NativeInterface();
  native.OpenTwitter(ToolkitLibrarySettings::Instance()->UtilitySettings().Twitter());
}
void Utilities::OpenYouTube() {
  auto& native = NativeInterface();
  native.OpenYouTube(ToolkitLibrarySettings::Instance()->UtilitySettings().Youtube());
}
void Utilities::OpenInstagram() {
  auto& native = NativeInterface();
  native.OpenInstagram(ToolkitLibrarySettings::Instance()->UtilitySettings().Instagram());
}

std::string Utilities::GetCountryCode() { return NativeInterface().GetCountryCode(); }
bool Utilities::IsVibrationAvailable() { return NativeInterface().IsVibrationSupported(); }
void Utilities::Vibrate(ImpactFeedback feedback) { NativeInterface().Vibrate(feedback); }
void Utilities::VibrateSelection() { NativeInterface().VibrateSelection(); }

// Sets the anchors to the safe area as fractions of the screen. On a 1000 by 2000 screen with a
// safe area at (0, 100) of 1000 by 1800, they become (0, 0.05) and (1, 0.95).
void Utilities::SetCanvasSize(engine::RectTransform* pageContent) {
  NativeInterface();
  platform::ArgumentCheck::IsNotNull(pageContent, "pageContent");
  const float w = static_cast<float>(engine::Screen::width());
  const float h = static_cast<float>(engine::Screen::height());
  if (w <= 0 || h <= 0) return;  // no screen yet: nothing to fit to
  const engine::Rect safe = engine::Screen::safeArea();
  pageContent->SetAnchorMin({safe.x / w, safe.y / h});
  pageContent->SetAnchorMax({(safe.x + safe.width) / w, (safe.y + safe.height) / h});
}

// Sets the layer on the object first, then on its descendants. Every level has its own try block,
// so a child that fails is logged and its siblings are still handled. Only NativeInterface, called
// outside the try, can pass an exception about a missing implementation to the caller.
void Utilities::SetLayerRecursively(engine::GameObject* obj, int newLayer) {
  NativeInterface();
  try {
    // Thrown so that a null object ends in the same log line as the other failures.
    if (!obj) throw engine::NullReferenceException();
    // An object on its way out must not be touched any more, as if it were gone already.
    if (obj->IsDestroying())
      throw engine::Exception("MissingReferenceException", "Engine.MissingReferenceException",
                              "The object '" + obj->name + "' has been destroyed but is still being accessed.");
    obj->layer = newLayer;
    // The children are held in a local vector, so the loop doesn't depend on the transform's own
    // list while the recursion runs.
    const std::vector<engine::Transform*> children = obj->transform().children();
    for (engine::Transform* child : children) SetLayerRecursively(&child->gameObject(), newLayer);
  } catch (const std::exception&) {
    engine::Debug::LogError("Failed to set recursively to layer " + std::to_string(newLayer));
  }
}

std::string Utilities::GetUUID() {
  NativeInterface();
  return platform::Crypto::NewUuid();
}

// The text is the same whichever implementation was chosen; the interface is still created first.
std::string Utilities::GetPlatform() {
  NativeInterface();
  return "Google";
}

}  // namespace Ostrel::ToolkitLibrary
