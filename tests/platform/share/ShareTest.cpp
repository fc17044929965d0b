// Sharing: recorded when headless, the screenshot written where the pictures folder is,
// the text to the clipboard lent to it, SDL's (through its video subsystem) on the desktop.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <fstream>
#include <map>

#include "TestSupport.h"
#include "platform/SdlBackends.h"
#include "platform/Share.h"

using platform::Share;
using platform::ShareSheet;
using platform_test::TempDir;

namespace {

// Sets environment variables for one test and puts the old values back.
class EnvGuard {
 public:
  // Only the first call for a given name saves the old value. A test may set the same variable
  // several times, as the pictures folder test does after SetUp, and the destructor still brings
  // back what was there before the test rather than an intermediate value.
  void Set(const char* name, const std::optional<std::string>& value) {
    if (!saved_.count(name)) {
      const char* old = std::getenv(name);
      // nullopt marks a variable that was not set at all, as distinct from one set to empty text,
      // so restoring can unset it again. The text is copied because the pointer from getenv may
      // not outlive a later setenv.
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value) setenv(name, value->c_str(), 1);
    else unsetenv(name);
  }
  ~EnvGuard() {
    for (auto& [name, value] : saved_) {
      if (value) setenv(name.c_str(), value->c_str(), 1);
      else unsetenv(name.c_str());
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

// The hooks and the record list of Share are static and outlast a test, so SetUp clears the
// records and TearDown clears the hooks. Without that, one test's shares would count in the next.
class ShareTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Share::ClearRecorded();
    env_.Set("XDG_PICTURES_DIR", dir_.file("Pictures"));
  }
  // The hooks installed by the tests capture locals of the test body by reference. Those locals
  // are gone by the time this runs, so the hooks must be dropped before anything shares again.
  void TearDown() override {
    Share::SetClipboard(nullptr);
    Share::SetScreenshotProvider(nullptr);
    Share::SetNotifier(nullptr);
  }
  TempDir dir_;
  // Declared after dir_ and therefore destroyed first: the variables stop pointing into the
  // temporary folder before dir_ itself goes.
  EnvGuard env_;
};

}  // namespace

TEST_F(ShareTest, HeadlessShareIsRecordedAndTraced) {
  platform_test::TraceCapture trace;
  // No clipboard and no screenshot provider are set here, so both results stay empty even though a
  // screenshot was asked for; the share is still recorded and traced once.
  const auto r = ShareSheet().AddText("I ran 12 loops").AddScreenshot().Show();
  EXPECT_FALSE(r.textCopied);
  EXPECT_FALSE(r.screenshotPath);
  ASSERT_EQ(Share::Recorded().size(), 1u);
  EXPECT_EQ(Share::Recorded()[0].text, "I ran 12 loops");
  const auto events = trace.Events("share");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["text"], "I ran 12 loops");
}

TEST_F(ShareTest, ScreenshotGoesToThePicturesFolderUnderAFreshName) {
  std::vector<std::string> asked;
  // Stands in for the renderer: it writes a few bytes to the path chosen by the share sheet and
  // reports success. The list of paths shows how often it was asked.
  Share::SetScreenshotProvider([&](const std::string& path) {
    asked.push_back(path);
    std::ofstream(path, std::ios::binary) << "\x89PNG";
    return true;
  });
  std::string told;
  Share::SetNotifier([&](const std::string& m) { told = m; });
  const auto first = ShareSheet().AddText("a").AddScreenshot().Show();
  const auto second = ShareSheet().AddText("b").AddScreenshot().Show();
  ASSERT_TRUE(first.screenshotPath && second.screenshotPath);
  EXPECT_NE(*first.screenshotPath, *second.screenshotPath);  // same second, two files
  EXPECT_EQ(std::filesystem::path(*first.screenshotPath).parent_path(), dir_.path() / "Pictures");
  EXPECT_EQ(std::filesystem::path(*first.screenshotPath).extension(), ".png");
  // Each notice overwrites the last, so after two shares this holds the second message, which must
  // name the second file.
  EXPECT_NE(told.find(*second.screenshotPath), std::string::npos) << told;
  EXPECT_EQ(asked.size(), 2u);

  // Without AddScreenshot the provider is not asked.
  ShareSheet().AddText("c").Show();
  EXPECT_EQ(asked.size(), 2u);
}

TEST_F(ShareTest, FailedScreenshotIsReportedNotClaimed) {
  Share::SetScreenshotProvider([](const std::string&) { return false; });
  const auto r = ShareSheet().AddText("x").AddScreenshot().Show();
  EXPECT_FALSE(r.screenshotPath);
  EXPECT_NE(r.message.find("could not be saved"), std::string::npos) << r.message;
}

TEST_F(ShareTest, PicturesFolderFollowsTheXdgRules) {
  const std::string home = dir_.file("home");
  // An ofstream does not create folders, so .config has to exist before the file below is written.
  std::filesystem::create_directories(home + "/.config");
  { std::ofstream(home + "/.config/user-dirs.dirs") << "# written by xdg-user-dirs-update\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n"; }
  env_.Set("HOME", home);
  // With this unset, the lookup has to find user-dirs.dirs under $HOME/.config, not in a config
  // folder of the machine running the test.
  env_.Set("XDG_CONFIG_HOME", std::nullopt);
  EXPECT_EQ(Share::PicturesFolder(), dir_.file("Pictures"));  // the variable wins
  env_.Set("XDG_PICTURES_DIR", std::nullopt);
  EXPECT_EQ(Share::PicturesFolder(), home + "/Bilder");
  std::filesystem::remove(home + "/.config/user-dirs.dirs");
  // With neither the variable nor the config file, the answer is the plain Pictures folder under
  // HOME.
  EXPECT_EQ(Share::PicturesFolder(), home + "/Pictures");
}

// The clipboard is the one lent to the share sheet (the window's while it is up); a copy it
// refuses is not claimed.
TEST_F(ShareTest, TextGoesToTheLentClipboardAndARefusedCopyIsNotClaimed) {
  // Both answers of the clipboard are tried. It is asked exactly once each time, and its return
  // value alone decides textCopied and which of the two messages is shown.
  for (const bool accepts : {true, false}) {
    std::vector<std::string> copied;
    Share::SetClipboard([&](const std::string& text) {
      copied.push_back(text);
      return accepts;
    });
    const auto r = ShareSheet().AddText("7 loops").Show();
    EXPECT_EQ(copied, std::vector<std::string>{"7 loops"});
    EXPECT_EQ(r.textCopied, accepts);
    EXPECT_EQ(r.message, accepts ? "Share text copied to the clipboard" : "Shared (recorded): 7 loops");
  }
  Share::SetClipboard(nullptr);
  EXPECT_FALSE(ShareSheet().AddText("8 loops").Show().textCopied);
}

TEST_F(ShareTest, TextGoesToTheClipboardWhenVideoIsUp) {
  // Has to be set before the video subsystem starts, because SDL picks its driver at that point.
  env_.Set("SDL_VIDEODRIVER", "offscreen");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "no SDL video: " << SDL_GetError();
  Share::SetClipboard(platform::CopyToSdlClipboard);  // as the window lends it
  const auto r = ShareSheet().AddText("Lunder: 7 loops \xe2\x9c\x93").Show();
  // Read while video is still up. SDL hands over an allocated string, so it is copied into a
  // std::string and released with SDL_free before the subsystem is shut down.
  char* clip = SDL_GetClipboardText();
  const std::string onClipboard = clip ? clip : "";
  SDL_free(clip);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  EXPECT_TRUE(r.textCopied);
  EXPECT_EQ(onClipboard, "Lunder: 7 loops \xe2\x9c\x93");
}
