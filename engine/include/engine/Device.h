// Device facts: the application, the screen and the system. The front end (or headless
// defaults) fills the values; game and toolkit code only read them.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>
#include "engine/Event.h"
#include "engine/Math.h"

namespace engine {

enum class RuntimePlatform { LinuxPlayer, WindowsPlayer, OSXPlayer, Android, IPhonePlayer, tvOS, WebGL };
enum class ScreenOrientation { Unknown, Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight, AutoRotation };
// "Portrait", "LandscapeLeft", ... as reports name them.
std::string ScreenOrientationName(ScreenOrientation o);

struct Application {
  static std::string version();         // "1.0.0"
  static std::string identifier();      // package identifier
  static std::string productName();
  static std::string companyName();
  static RuntimePlatform platform();
  static bool isMobilePlatform();
  static int targetFrameRate();
  static void SetTargetFrameRate(int fps);
  static std::string persistentDataPath();  // the --data-dir folder
  static std::string streamingAssetsPath(); // the assets folder
  // Opens http(s) links with the desktop's handler through execvp (never a shell); other
  // schemes are refused with a warning. Emits a "link" trace event. Returns whether it was handed on.
  static bool OpenURL(const std::string& url);
  static void Quit();
  static bool isQuitting();

  // Set by the host (front end / headless runner / tests).
  static void SetVersion(std::string v);
  static void SetIdentifier(std::string id);
  static void SetPlatform(RuntimePlatform p);
  static void SetPersistentDataPath(std::string path);
  static void SetStreamingAssetsPath(std::string path);
  // Replaces the link opener (tests, headless runs record instead of opening).
  static void SetUrlOpener(std::function<bool(const std::string&)> opener);
};

struct Resolution { int width = 0; int height = 0; unsigned refreshRateNumerator = 60; unsigned refreshRateDenominator = 1; };

struct Screen {
  static int width();
  static int height();
  static float dpi();
  static ScreenOrientation orientation();  // follows the size: taller than wide is portrait
  static Rect safeArea();                  // pixels, origin bottom-left
  static Resolution currentResolution();
  static bool fullScreen();
  static void SetFullScreen(bool on);
  static int sleepTimeout();               // seconds; -1 = never sleep
  static void SetSleepTimeout(int seconds);
  static constexpr int NeverSleep = -1;
  static constexpr int SystemSetting = -2;  // the default: the device's own setting
  static bool cursorVisible();
  static void SetCursorVisible(bool on);

  static void SetSize(int width, int height);  // host; the safe area resets to the full screen
  static void SetSafeArea(Rect r);
  static void SetRefreshRate(unsigned numerator, unsigned denominator = 1);
  static Event<int, int>& sizeChanged();
};

struct SystemInfo {
  static std::string deviceName();
  static std::string deviceModel();
  static std::string deviceUniqueIdentifier();
  static std::string processorType();
  static int processorCount();
  static int systemMemorySize();   // megabytes
  static std::string operatingSystem();
  static std::string graphicsDeviceName();
  static bool supportsVibration();
  // One English word: "English", "German", ..., "ChineseSimplified", "Unknown".
  static std::string systemLanguage();
  static std::string systemLanguageCode();  // two-letter code, "en"
  static void SetSystemLanguageCode(std::string code);  // host override (--lang); "" = from the environment
  // The English word for a locale code ("de", "pt_BR", "zh_TW", "de_DE.UTF-8").
  static std::string LanguageName(std::string_view code);
  static void SetGraphicsDeviceName(std::string name);  // the front end, once it has a context
};

}  // namespace engine
