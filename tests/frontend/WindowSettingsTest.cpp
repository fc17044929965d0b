// The remembered window (window.cfg) and the size a window opens at.
#include <gtest/gtest.h>

#include <fstream>

#include "WindowHarness.h"
#include "frontend/WindowSettings.h"

namespace {

using frontend::ChooseInitialWindow;
using frontend::WindowSettings;

// Checks window settings in two halves: saving and loading the file, then choosing an opening size
// from options, remembered values and the usable screen area. The choice is tested on plain
// values, so no window is opened.
TEST(WindowSettings, RoundTripsAndSurvivesADamagedFile) {
  harness::TempDir dir;
  // The folder "sub" does not exist yet, so saving has to create it.
  const std::string path = (dir.path / "sub" / "window.cfg").string();
  EXPECT_FALSE(frontend::LoadWindowSettings(path).has_value());
  ASSERT_TRUE(frontend::SaveWindowSettings(path, {720, 1280, true}));
  auto back = frontend::LoadWindowSettings(path);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->width, 720);
  EXPECT_EQ(back->height, 1280);
  EXPECT_TRUE(back->fullscreen);

  // Bad lines are skipped without rejecting the file: width=abc does not stop the later width=640
  // from counting, while height has no usable line and stays 0.
  std::ofstream(path) << "garbage\nwidth=abc\nheight=-5\nwidth=640\nfullscreen=0\n=\n";
  back = frontend::LoadWindowSettings(path);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->width, 640);
  EXPECT_EQ(back->height, 0);  // unusable: the opening size falls back to the default
  EXPECT_FALSE(back->fullscreen);
}

TEST(WindowSettings, OpeningSizeFollowsOptionsThenMemoryThenAPortraitDefault) {
  frontend::WindowOptions none;
  frontend::WindowOptions sized;
  sized.width = 1280;
  sized.height = 720;
  frontend::WindowOptions full;
  full.fullscreen = true;
  struct Case {
    const char* what;
    const frontend::WindowOptions& options;
    std::optional<WindowSettings> remembered;
    int expectW, expectH;
    bool expectFull;
  };
  // The usable area is 1920 x 1076. The default takes 90% of 1076, 968 after truncation, and a
  // 9:16 width of 544. The remembered 2160 x 3840 shrinks to the full 1076, giving 1076 * 2160 /
  // 3840 = 605, and stays full screen.
  const Case cases[] = {
      {"portrait default, 90% of the usable height", none, std::nullopt, 544, 968, false},
      {"remembered", none, WindowSettings{600, 800, false}, 600, 800, false},
      {"remembered but too big: shrinks keeping its shape", none, WindowSettings{2160, 3840, true}, 605, 1076, true},
      {"--size wins, exactly", sized, WindowSettings{600, 800, false}, 1280, 720, false},
      {"--fullscreen wins", full, WindowSettings{600, 800, false}, 600, 800, true},
      {"never below the minimum", none, WindowSettings{10, 10, false}, frontend::kMinWindowWidth,
       frontend::kMinWindowHeight, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const WindowSettings s = ChooseInitialWindow(c.options, c.remembered, 1920, 1080 - 4);
    EXPECT_EQ(s.width, c.expectW);
    EXPECT_EQ(s.height, c.expectH);
    EXPECT_EQ(s.fullscreen, c.expectFull);
  }
}

}  // namespace
