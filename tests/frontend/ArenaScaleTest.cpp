// Keeping the software renderer in time: the arena's scale follows the median frame, tries
// a larger size again after a while and backs off when the try fails; the rasteriser's
// thread count follows the usable cores.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "frontend/ArenaScale.h"

namespace {

using frontend::ArenaScaleGovernor;

constexpr double kFast = 0.006, kSlow = 0.014;

// Feeds whole windows of frames that all take `seconds`; the scale after each window.
std::vector<float> Feed(ArenaScaleGovernor& g, double seconds, int windows) {
  std::vector<float> scales;
  for (int w = 0; w < windows; ++w) {
    for (std::size_t f = 0; f < ArenaScaleGovernor::kWindow; ++f) g.Observe(seconds);
    scales.push_back(g.scale());
  }
  return scales;
}

TEST(ArenaScale, FastFramesKeepTheWindowSizeAndSlowOnesStepDownToTheSmallest) {
  ArenaScaleGovernor g;
  EXPECT_EQ(Feed(g, kFast, 10), std::vector<float>(10, 1.f));
  EXPECT_EQ(Feed(g, kSlow, 6), (std::vector<float>{0.75f, 0.6f, 0.5f, 0.4f, 0.4f, 0.4f}));
}

TEST(ArenaScale, AFewLongFramesInAWindowDoNotCount) {
  ArenaScaleGovernor g;
  for (int w = 0; w < 5; ++w)
    for (std::size_t f = 0; f < ArenaScaleGovernor::kWindow; ++f)
      // A shader compiled now and then: a third of a second, a few times a window.
      g.Observe(f % 10 == 0 ? 0.3 : kFast);
  EXPECT_EQ(g.scale(), 1.f);
}

TEST(ArenaScale, ALargerSizeIsTriedAgainKeptWhenItFitsAndTriedLessOftenWhenItDoesNot) {
  ArenaScaleGovernor g;
  Feed(g, kSlow, 1);
  ASSERT_EQ(g.scale(), 0.75f);
  // At the smaller size frames fit: after the first wait the window size is tried.
  const auto waiting = Feed(g, kFast, ArenaScaleGovernor::kFirstWait);
  EXPECT_EQ(waiting.back(), 1.f);
  for (std::size_t i = 0; i + 1 < waiting.size(); ++i) EXPECT_EQ(waiting[i], 0.75f);
  // The try is slow: back down, and the next try waits twice as long.
  Feed(g, kSlow, 1);
  ASSERT_EQ(g.scale(), 0.75f);
  const auto longer = Feed(g, kFast, 2 * ArenaScaleGovernor::kFirstWait);
  EXPECT_EQ(longer[2 * ArenaScaleGovernor::kFirstWait - 2], 0.75f);
  EXPECT_EQ(longer.back(), 1.f);
  // This time it fits: it stays.
  EXPECT_EQ(Feed(g, kFast, 20), std::vector<float>(20, 1.f));
}

TEST(ArenaScale, TheRasteriserRunsTwoThreadsPerUsableCoreUnlessTold) {
  const std::pair<int, int> cases[] = {{1, 2}, {2, 4}, {3, 6}, {8, 16}, {64, 16}, {0, 2}};
  for (auto [cores, threads] : cases) EXPECT_EQ(frontend::SoftwareRasterizerThreads(cores), threads) << cores;
  const char* before = std::getenv("LP_NUM_THREADS");
  const std::string saved = before ? before : "";
  setenv("LP_NUM_THREADS", "3", 1);
  frontend::TuneSoftwareRasterizer();
  EXPECT_STREQ(std::getenv("LP_NUM_THREADS"), "3");
  unsetenv("LP_NUM_THREADS");
  frontend::TuneSoftwareRasterizer();
  ASSERT_NE(std::getenv("LP_NUM_THREADS"), nullptr);
  const int chosen = std::atoi(std::getenv("LP_NUM_THREADS"));
  EXPECT_GE(chosen, 2);
  EXPECT_EQ(chosen % 2, 0);
  if (before) setenv("LP_NUM_THREADS", saved.c_str(), 1);
  else unsetenv("LP_NUM_THREADS");
}

}  // namespace
