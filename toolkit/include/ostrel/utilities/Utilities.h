/// \file
/// Utilities: device and layout helpers of the toolkit: the maker's social pages, country
/// code, vibration, fitting a page to the safe area, render layers of an object tree, a
/// random identifier, the store platform's name and the Unix clock.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include "engine/GameObject.h"
#include "engine/UI.h"
#include "ostrel/utilities/INativeUtilityInterface.h"
#include "ostrel/utilities/ImpactFeedback.h"

namespace Ostrel::ToolkitLibrary {

namespace detail { struct UtilitiesTestAccess; }

/// Device utilities for applications: social pages, country, vibration, screen fitting,
/// UUIDs and the clock, through the running platform's implementation.
class Utilities {
 public:
  /// Whole seconds since 1970-01-01 00:00:00 UTC, truncated toward zero (from platform::Clock).
  static std::int32_t UnixTimestampUTC();

  ///@{
  /// The social pages named in the stored settings; these need ToolkitLibrarySettings.
  static void OpenFacebook();
  static void OpenTwitter();
  static void OpenYouTube();
  static void OpenInstagram();
  ///@}

  /// The device's country, as the platform gives it.
  static std::string GetCountryCode();
  /// The device can vibrate (never on the desktop).
  static bool IsVibrationAvailable();
  /// A vibration of that strength, where the device has one.
  static void Vibrate(ImpactFeedback feedback);
  /// The short tick of a selection change, where the device has one.
  static void VibrateSelection();

  /// Sets the page's anchors to the screen's safe area; nothing else changes. Called every
  /// frame, so it only reads the screen and sets two anchors.
  static void SetCanvasSize(engine::RectTransform* pageContent);
  /// obj and all its descendants, depth first. An object that cannot be set (absent, or
  /// already being destroyed) logs "Failed to set recursively to layer N" and its subtree
  /// is skipped; the walk goes on with its siblings.
  static void SetLayerRecursively(engine::GameObject* obj, int newLayer);

  /// A new version-4 UUID, 36 lower-case characters with hyphens.
  static std::string GetUUID();
  /// The store platform the game is published for: "Google".
  static std::string GetPlatform();

  /// The implementation chosen for this platform, made by the first use of any operation
  /// here (as a class is initialised once), so a platform plug-in that cannot be loaded is
  /// reported early in start-up rather than at the first vibration.
  static UtilitiesCore::INativeUtilityInterface& NativeInterface();

 private:
  friend struct detail::UtilitiesTestAccess;
  static std::shared_ptr<UtilitiesCore::INativeUtilityInterface> _nativeInterface;
};

namespace detail {
/// For test processes only: the next use of Utilities chooses its implementation anew
/// (after a test switched the running platform or the Java runtime).
struct UtilitiesTestAccess {
  static void Reset();
};
/// Registers the toolkit's own implementations with the native plug-in bridge.
void RegisterUtilityImplementations();
}  // namespace detail

}  // namespace Ostrel::ToolkitLibrary
