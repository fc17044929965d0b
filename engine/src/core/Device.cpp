// Device facts: application settings, the screen and the machine, with desktop defaults
// read from the running system. Any thread may read them; the host sets them.
#include "engine/Device.h"
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include "engine/BriefLock.h"
#include "engine/Debug.h"
#include "engine/Trace.h"

namespace engine {

namespace {

std::string ReadFirstLine(const char* path) {
  // A file that cannot be opened gives an empty string, which the callers take as their cue to try
  // another source or a fixed text.
  std::ifstream in(path);
  std::string line;
  if (in) std::getline(in, line);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ')) line.pop_back();
  return line;
}

// "key<sep>value" from a /proc style file.
std::string ReadField(const char* path, std::string_view key) {
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    // The key has to start the line, and the first matching line with a separator wins. For
    // /proc/cpuinfo that is the entry of the first processor listed.
    if (line.compare(0, key.size(), key) != 0) continue;
    // The search starts after the key, and the value keeps any later separators of its own.
    auto colon = line.find_first_of(":=", key.size());
    if (colon == std::string::npos) continue;
    std::string v = line.substr(colon + 1);
    // A value of nothing but blanks finds no other character, and erasing up to npos empties it. A
    // quoted value such as "Some Name" loses its quotes here and in the loop below.
    v.erase(0, v.find_first_not_of(" \t\""));
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t' || v.back() == '"')) v.pop_back();
    return v;
  }
  return {};
}

// --- Application ---------------------------------------------------------------------

struct AppState {
  // Guards the fields below. The getters return copies made under it, never references, so a
  // caller is not left reading a string while a setter replaces it.
  BriefMutex mutex;
  std::string version = "1.0.0";
  std::string identifier = "com.vantorgames.lunder";
  RuntimePlatform platform = RuntimePlatform::LinuxPlayer;
  int targetFrameRate = -1;
  // An empty dataPath means none was set, and persistentDataPath() then works out the default.
  std::string dataPath, assetsPath;
  std::function<bool(const std::string&)> opener;
  bool quitting = false;
};
AppState& App() {
  // Built on first use, which C++ makes thread safe, so it is ready even for a call made during
  // static initialisation.
  static AppState s;
  return s;
}

std::string DefaultDataPath() {
  // A variable that is set but empty counts as unset. With neither variable the path is relative
  // to the working directory.
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::string(x) + "/lunder";
  if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.local/share/lunder";
  return "./lunder-data";
}

// Hands the link to the desktop's opener without a shell; the double fork leaves no zombie.
bool XdgOpen(const std::string& url) {
  // The parent waits only for the middle process, which exits at once, so the call does not block
  // while the opener runs. A true result means the second fork worked; what the opener did
  // afterwards is not reported.
  pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    pid_t grandchild = fork();
    if (grandchild == 0) {
      char* const argv[] = {const_cast<char*>("xdg-open"), const_cast<char*>(url.c_str()), nullptr};
      execvp("xdg-open", argv);
      // Reached only when exec fails. _exit skips the exit handlers and stdio buffers copied from
      // the parent, which would otherwise run or be flushed twice.
      _exit(127);
    }
    // The exit status is the only channel back to the parent, so it carries whether the second
    // fork succeeded.
    _exit(grandchild < 0 ? 1 : 0);
  }
  int status = 0;
  // A signal can interrupt the wait, which must then be repeated or the child would stay
  // uncollected.
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool IsWebLink(const std::string& url) {
  std::string lower = url.substr(0, 8);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  bool scheme = lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0;
  if (!scheme) return false;
  std::size_t hostStart = lower.rfind("https://", 0) == 0 ? 8 : 7;
  if (url.size() <= hostStart) return false;
  // Control characters and blanks have no place in a link and confuse openers.
  return std::none_of(url.begin(), url.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7f; });
}

// --- Screen --------------------------------------------------------------------------

struct ScreenState {
  BriefMutex mutex;
  int width = 1080, height = 2400;
  float dpi = 420;
  // Starts out equal to the whole screen, matching width and height above; SetSize keeps the two
  // in step.
  Rect safeArea{0, 0, 1080, 2400};
  // The rate is a fraction, so 60000/1001 can be held exactly. SetRefreshRate keeps the
  // denominator above zero.
  unsigned refreshNum = 60, refreshDen = 1;
  bool fullScreen = false, cursor = true;
  int sleepTimeout = Screen::SystemSetting;
};
ScreenState& Scr() {
  static ScreenState s;
  return s;
}

// --- System --------------------------------------------------------------------------

struct SysState {
  BriefMutex mutex;
  // Empty means that the language follows the environment.
  std::string languageOverride;
  std::string graphicsDevice = "Null Device";
};
SysState& Sys() {
  static SysState s;
  return s;
}

std::string EnvLocale() {
  // The POSIX order of precedence for messages: LC_ALL overrides the category, and LANG is the
  // fallback. Empty variables are passed over.
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"})
    if (const char* v = std::getenv(var); v && *v) return v;
  return {};
}

std::string CurrentLocale() {
  {
    // The inner block releases the lock before the environment is read.
    auto& s = Sys();
    std::lock_guard lock(s.mutex);
    if (!s.languageOverride.empty()) return s.languageOverride;
  }
  return EnvLocale();
}

}  // namespace

// =======================================================================================

std::string ScreenOrientationName(ScreenOrientation o) {
  // There is no default case, so compilers can warn when an enumerator is added without a name. A
  // value outside the enum falls through to the last return.
  switch (o) {
    case ScreenOrientation::Unknown: return "Unknown";
    case ScreenOrientation::Portrait: return "Portrait";
    case ScreenOrientation::PortraitUpsideDown: return "PortraitUpsideDown";
    case ScreenOrientation::LandscapeLeft: return "LandscapeLeft";
    case ScreenOrientation::LandscapeRight: return "LandscapeRight";
    case ScreenOrientation::AutoRotation: return "AutoRotation";
  }
  return "Unknown";
}

// --- Application ---------------------------------------------------------------------

std::string Application::version() { auto& a = App(); std::lock_guard l(a.mutex); return a.version; }
std::string Application::identifier() { auto& a = App(); std::lock_guard l(a.mutex); return a.identifier; }
std::string Application::productName() { return "Lunder"; }
std::string Application::companyName() { return "Vantor Games"; }
RuntimePlatform Application::platform() { auto& a = App(); std::lock_guard l(a.mutex); return a.platform; }
bool Application::isMobilePlatform() {
  // Fetched once, so both comparisons look at the same value even if the host sets the platform
  // meanwhile.
  RuntimePlatform p = platform();
  return p == RuntimePlatform::Android || p == RuntimePlatform::IPhonePlayer;
}
int Application::targetFrameRate() { auto& a = App(); std::lock_guard l(a.mutex); return a.targetFrameRate; }
void Application::SetTargetFrameRate(int fps) { auto& a = App(); std::lock_guard l(a.mutex); a.targetFrameRate = fps; }
std::string Application::persistentDataPath() {
  std::string path;
  {
    auto& a = App();
    std::lock_guard l(a.mutex);
    path = a.dataPath;
  }
  // The default is worked out anew on each call and not stored, so it follows the environment
  // until a path is set.
  return path.empty() ? DefaultDataPath() : path;
}
std::string Application::streamingAssetsPath() { auto& a = App(); std::lock_guard l(a.mutex); return a.assetsPath; }

bool Application::OpenURL(const std::string& url) {
  // The check comes before the trace and before the choice of opener, so an opener installed by
  // the host is also given only http and https links.
  if (!IsWebLink(url)) {
    Debug::LogWarning("Refusing to open a link that is not http or https: " + url);
    return false;
  }
  if (Trace::Enabled()) Trace::Emit("link", {{"url", url}});
  std::function<bool(const std::string&)> opener;
  {
    auto& a = App();
    std::lock_guard l(a.mutex);
    // Copied so that it runs with the lock released: it may take long, or call back into
    // Application, which would need the same mutex.
    opener = a.opener;
  }
  return opener ? opener(url) : XdgOpen(url);
}

// Only raises the flag that isQuitting() reports; the process is not ended here.
void Application::Quit() { auto& a = App(); std::lock_guard l(a.mutex); a.quitting = true; }
bool Application::isQuitting() { auto& a = App(); std::lock_guard l(a.mutex); return a.quitting; }
void Application::SetVersion(std::string v) { auto& a = App(); std::lock_guard l(a.mutex); a.version = std::move(v); }
void Application::SetIdentifier(std::string id) { auto& a = App(); std::lock_guard l(a.mutex); a.identifier = std::move(id); }
void Application::SetPlatform(RuntimePlatform p) { auto& a = App(); std::lock_guard l(a.mutex); a.platform = p; }
// Setting an empty path brings the default location back.
void Application::SetPersistentDataPath(std::string p) { auto& a = App(); std::lock_guard l(a.mutex); a.dataPath = std::move(p); }
void Application::SetStreamingAssetsPath(std::string p) { auto& a = App(); std::lock_guard l(a.mutex); a.assetsPath = std::move(p); }
void Application::SetUrlOpener(std::function<bool(const std::string&)> o) {
  auto& a = App();
  std::lock_guard l(a.mutex);
  // An empty function restores the desktop opener.
  a.opener = std::move(o);
}

// --- Screen --------------------------------------------------------------------------

int Screen::width() { auto& s = Scr(); std::lock_guard l(s.mutex); return s.width; }
int Screen::height() { auto& s = Scr(); std::lock_guard l(s.mutex); return s.height; }
float Screen::dpi() { auto& s = Scr(); std::lock_guard l(s.mutex); return s.dpi; }
ScreenOrientation Screen::orientation() {
  auto& s = Scr();
  std::lock_guard l(s.mutex);
  // Derived from the size alone, so only these two values are ever reported. 1080 by 2400 is
  // portrait, and so is a square.
  return s.height >= s.width ? ScreenOrientation::Portrait : ScreenOrientation::LandscapeLeft;
}
Rect Screen::safeArea() { auto& s = Scr(); std::lock_guard l(s.mutex); return s.safeArea; }
Resolution Screen::currentResolution() {
  auto& s = Scr();
  std::lock_guard l(s.mutex);
  // All four values are read under one lock and belong together. Separate calls to width() and
  // height() could fall on either side of a SetSize.
  return {s.width, s.height, s.refreshNum, s.refreshDen};
}
bool Screen::fullScreen() { auto& s = Scr(); std::lock_guard l(s.mutex); return s.fullScreen; }
void Screen::SetFullScreen(bool on) { auto& s = Scr(); std::lock_guard l(s.mutex); s.fullScreen = on; }
int Screen::sleepTimeout() { auto& s = Scr(); std::lock_guard l(s.mutex); return s.sleepTimeout; }
void Screen::SetSleepTimeout(int seconds) { auto& s = Scr(); std::lock_guard l(s.mutex); s.sleepTimeout = seconds; }
bool Screen::cursorVisible() { auto& s = Scr(); std::lock_guard l(s.mutex); return s.cursor; }
void Screen::SetCursorVisible(bool on) { auto& s = Scr(); std::lock_guard l(s.mutex); s.cursor = on; }

void Screen::SetSize(int w, int h) {
  // A size that is not positive is ignored and the last good one stays, so readers may divide by
  // width or height.
  if (w <= 0 || h <= 0) return;
  bool changed;
  {
    auto& s = Scr();
    std::lock_guard l(s.mutex);
    // Compared before the fields are overwritten, so that setting the same size again raises no
    // event.
    changed = s.width != w || s.height != h;
    s.width = w;
    s.height = h;
    // Reset even when the size is unchanged, so a host with cutouts has to call SetSafeArea after
    // SetSize, not before.
    s.safeArea = Rect(0, 0, static_cast<float>(w), static_cast<float>(h));
  }
  // Raised after the lock is released, because a handler will often ask for Screen::width() or
  // safeArea(), which take the same mutex.
  if (changed) sizeChanged().RaiseEach(LogCaught, w, h);
}
void Screen::SetSafeArea(Rect r) { auto& s = Scr(); std::lock_guard l(s.mutex); s.safeArea = r; }
void Screen::SetRefreshRate(unsigned num, unsigned den) {
  auto& s = Scr();
  std::lock_guard l(s.mutex);
  s.refreshNum = num;
  // A zero denominator becomes 1, so 60/0 is stored as 60/1 and readers can divide.
  s.refreshDen = den == 0 ? 1 : den;
}
Event<int, int>& Screen::sizeChanged() {
  static Event<int, int> e;
  return e;
}

// --- System --------------------------------------------------------------------------

std::string SystemInfo::deviceName() {
  char buf[256] = {};
  // One byte is held back from the zeroed buffer, so a name cut to fit still ends in a null.
  if (gethostname(buf, sizeof buf - 1) == 0 && buf[0]) return buf;
  return "localhost";
}

// The machine's facts below do not change while the program runs, and error reports ask for
// them every time: each is read once (re-reading /proc/cpuinfo for every report cost more
// than building the rest of the report).
std::string SystemInfo::deviceModel() {
  // The lambda runs once, on the first call, and other threads arriving meanwhile wait for it. The
  // product name decides: without it the vendor alone is not used.
  static const std::string model = [] {
    std::string vendor = ReadFirstLine("/sys/devices/virtual/dmi/id/sys_vendor");
    std::string product = ReadFirstLine("/sys/devices/virtual/dmi/id/product_name");
    if (product.empty()) return std::string("PC");
    return vendor.empty() ? product : vendor + " " + product;
  }();
  return model;
}

std::string SystemInfo::deviceUniqueIdentifier() {
  std::string id = ReadFirstLine("/etc/machine-id");
  if (id.empty()) id = ReadFirstLine("/var/lib/dbus/machine-id");
  return id.empty() ? "n/a" : id;
}

std::string SystemInfo::processorType() {
  static const std::string type = [] {
    std::string model = ReadField("/proc/cpuinfo", "model name");
    // The fields in /proc/cpuinfo differ by architecture: x86 kernels write "model name", while
    // some ARM ones give "Hardware". The last resort is the bare machine type from uname, such as
    // aarch64.
    if (model.empty()) model = ReadField("/proc/cpuinfo", "Hardware");
    if (model.empty()) {
      utsname u{};
      if (uname(&u) == 0) model = u.machine;
    }
    return model.empty() ? std::string("Unknown") : model;
  }();
  return type;
}

int SystemInfo::processorCount() {
  // hardware_concurrency() reads the kernel's list of online processors on every call.
  static const int count = [] {
    unsigned n = std::thread::hardware_concurrency();
    // The standard lets hardware_concurrency() return 0 when the count is unknown. Reporting 1
    // keeps code that divides work by this number working.
    return n == 0 ? 1 : static_cast<int>(n);
  }();
  return count;
}

int SystemInfo::systemMemorySize() {
  static const int megabytes = [] {
    std::string kb = ReadField("/proc/meminfo", "MemTotal");
    // The field reads like "16384000 kB": atoll stops at the blank, and dividing by 1024 gives
    // 16000 megabytes. A missing field is an empty string and ends up as 0.
    long long v = std::atoll(kb.c_str());
    return static_cast<int>(v / 1024);
  }();
  return megabytes;
}

std::string SystemInfo::operatingSystem() {
  static const std::string os = [] {
    utsname u{};
    std::string out = "Linux";
    if (uname(&u) == 0) out = std::string(u.sysname) + " " + u.release;
    std::string pretty = ReadField("/etc/os-release", "PRETTY_NAME");
    // The distribution's name is added after the kernel's name and release; without
    // /etc/os-release those stand alone.
    if (!pretty.empty()) out += " " + pretty;
    return out;
  }();
  return os;
}

std::string SystemInfo::graphicsDeviceName() { auto& s = Sys(); std::lock_guard l(s.mutex); return s.graphicsDevice; }
void SystemInfo::SetGraphicsDeviceName(std::string name) { auto& s = Sys(); std::lock_guard l(s.mutex); s.graphicsDevice = std::move(name); }
bool SystemInfo::supportsVibration() { return false; }

void SystemInfo::SetSystemLanguageCode(std::string code) {
  auto& s = Sys();
  std::lock_guard l(s.mutex);
  // Stored as given, so a full locale such as "pt_BR" works too: readers cut out the parts they
  // need. An empty code hands the choice back to the environment.
  s.languageOverride = std::move(code);
}

std::string SystemInfo::systemLanguageCode() {
  std::string loc = CurrentLocale();
  std::string lang;
  for (char c : loc) {
    // Stops at the first character that is not a letter, so "pt_BR.UTF-8" gives "pt".
    if (!std::isalpha(static_cast<unsigned char>(c))) break;
    lang += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  // "C" and "POSIX" are the neutral locales and name no language. "C.UTF-8" also arrives here as
  // "c".
  if (lang == "c" || lang == "posix") return {};
  return lang;
}

std::string SystemInfo::systemLanguage() { return LanguageName(CurrentLocale()); }

std::string SystemInfo::LanguageName(std::string_view code) {
  // "pt_BR.UTF-8@euro" -> language "pt", region "BR"
  std::string lang, region;
  // One index runs through both loops, so the region is read from where the language stopped.
  std::size_t i = 0;
  for (; i < code.size() && std::isalpha(static_cast<unsigned char>(code[i])); ++i)
    lang += static_cast<char>(std::tolower(static_cast<unsigned char>(code[i])));
  // Both separators are accepted, for POSIX "pt_BR" and for tags like "pt-BR". Anything else, such
  // as the dot in "en.UTF-8", leaves the region empty.
  if (i < code.size() && (code[i] == '_' || code[i] == '-'))
    for (++i; i < code.size() && std::isalpha(static_cast<unsigned char>(code[i])); ++i)
      region += static_cast<char>(std::toupper(static_cast<unsigned char>(code[i])));

  // Handled ahead of the table because the answer depends on the second part. That may be a script
  // instead of a country: "zh-Hant_TW" stops at "HANT" and is traditional already.
  if (lang == "zh") {
    if (region == "CN" || region == "SG" || region == "HANS") return "ChineseSimplified";
    if (region == "TW" || region == "HK" || region == "MO" || region == "HANT") return "ChineseTraditional";
    return "Chinese";
  }
  // Some languages appear under both an old and a current code, such as "iw" and "he" or "in" and
  // "id", because systems still report either.
  static const std::pair<std::string_view, std::string_view> kNames[] = {
      {"af", "Afrikaans"}, {"ar", "Arabic"}, {"eu", "Basque"}, {"be", "Belarusian"},
      {"bg", "Bulgarian"}, {"ca", "Catalan"}, {"cs", "Czech"}, {"da", "Danish"},
      {"nl", "Dutch"}, {"en", "English"}, {"et", "Estonian"}, {"fo", "Faroese"},
      {"fi", "Finnish"}, {"fr", "French"}, {"de", "German"}, {"el", "Greek"},
      {"he", "Hebrew"}, {"iw", "Hebrew"}, {"hu", "Hungarian"}, {"is", "Icelandic"},
      {"id", "Indonesian"}, {"in", "Indonesian"}, {"it", "Italian"}, {"ja", "Japanese"},
      {"ko", "Korean"}, {"lv", "Latvian"}, {"lt", "Lithuanian"}, {"no", "Norwegian"},
      {"nb", "Norwegian"}, {"nn", "Norwegian"}, {"pl", "Polish"}, {"pt", "Portuguese"},
      {"ro", "Romanian"}, {"ru", "Russian"}, {"sh", "SerboCroatian"}, {"sr", "SerboCroatian"},
      {"hr", "SerboCroatian"}, {"bs", "SerboCroatian"}, {"sk", "Slovak"}, {"sl", "Slovenian"},
      {"es", "Spanish"}, {"sv", "Swedish"}, {"th", "Thai"}, {"tr", "Turkish"},
      {"uk", "Ukrainian"}, {"vi", "Vietnamese"}, {"hi", "Hindi"},
  };
  // The codes are lower case, as lang already is. An empty language, or the "c" of the neutral
  // locale, matches none and gives "Unknown".
  for (auto& [c, n] : kNames)
    if (c == lang) return std::string(n);
  return "Unknown";
}

}  // namespace engine
