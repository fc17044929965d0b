// Frame times of the window: a scripted run of the real game at 1280 x 720 beside a bare
// loop that only clears and swaps, so what the game adds to a frame is plain to see.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "app/Host.h"
#include "app/WindowBackend.h"
#include "engine/Device.h"
#include "engine/World.h"
#include "frontend/Frontend.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720;
// At least 600 measured frames; the first ones after the start are left out (the run's
// texts and meshes are made then).
int MeasuredFrames() {
  const char* env = std::getenv("LUNDER_BENCH_FRAMES");
  return env ? std::max(600, std::atoi(env)) : 900;
}
constexpr int kSettleFrames = 60;

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void Report(benchmark::State& state, std::vector<double> ms) {
  if (ms.empty()) {
    state.SkipWithError("no frames were measured");
    return;
  }
  std::sort(ms.begin(), ms.end());
  auto at = [&](double q) { return ms[std::min(ms.size() - 1, static_cast<std::size_t>(q * (ms.size() - 1) + 0.5))]; };
  double sum = 0;
  for (double v : ms) sum += v;
  state.counters["frames"] = static_cast<double>(ms.size());
  state.counters["median_ms"] = at(0.5);
  state.counters["p99_ms"] = at(0.99);
  state.counters["max_ms"] = ms.back();
  state.counters["mean_ms"] = sum / static_cast<double>(ms.size());
}

frontend::WindowTuning Unpaced() {
  frontend::WindowTuning t;
  t.vsync = false;           // measure the work, not the display
  t.limitFrameRate = false;
  t.rememberSettings = false;
  return t;
}

// A window that clears and swaps: the floor any frame stands on.
void BM_BareClearAndSwap(benchmark::State& state) {
  frontend::SetWindowTuning(Unpaced());
  for (auto _ : state) {
    std::vector<double> ms;
    double last = 0;
    const int total = MeasuredFrames() + kSettleFrames;
    const int code = frontend::RunBareLoop(kWidth, kHeight, total, [&](const frontend::FrameStats& s) {
      const double now = Now();
      if (s.frame > kSettleFrames) ms.push_back((now - last) * 1e3);
      last = now;
    });
    if (code != 0) {
      state.SkipWithError("no window (run under xvfb-run or on a desktop)");
      return;
    }
    Report(state, ms);
  }
}

// The game from its menu: the built-in bot runs and jumps, frames are timed from the
// start of the run.
void BM_ScriptedRun(benchmark::State& state) {
  frontend::SetWindowTuning(Unpaced());
  for (auto _ : state) {
    std::random_device rd;
    const auto dir = std::filesystem::temp_directory_path() / ("lunder-bench-" + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    const std::string script = (dir / "run.script").string();
    std::ofstream(script) << "until window MainMenu 60\nbot on\nclick Start_OnClick\nframes "
                          << (MeasuredFrames() + kSettleFrames + 2) << "\nquit\n";
    std::vector<double> ms, stepMs, drawMs, calls;
    // LUNDER_BENCH_CSV=FILE keeps every measured frame, to find what makes the long ones.
    const char* csvPath = std::getenv("LUNDER_BENCH_CSV");
    std::ofstream csv;
    if (csvPath) {
      csv.open(csvPath);
      csv << "frame,frame_ms,step_ms,draw_ms,prev_swap_ms,text_renders,draw_calls,render_scale\n";
    }
    bool menuSeen = false;
    int sinceStart = 0;
    double last = 0;
    frontend::FrameObserver obs;
    obs.afterDraw = [&](const frontend::FrameStats& s) {
      const double now = Now();
      // The run starts when the script's click takes the menu away.
      engine::World* w = engine::World::Current();
      const bool menu = w && w->Find("MainMenu");
      menuSeen = menuSeen || menu;
      if (menuSeen && !menu && ++sinceStart > kSettleFrames && static_cast<int>(ms.size()) < MeasuredFrames()) {
        ms.push_back((now - last) * 1e3);
        stepMs.push_back(s.stepSeconds * 1e3);
        drawMs.push_back(s.drawSeconds * 1e3);
        calls.push_back(s.drawCalls);
        if (csv.is_open())
          csv << s.frame << ',' << ms.back() << ',' << s.stepSeconds * 1e3 << ',' << s.drawSeconds * 1e3 << ','
              << s.swapSeconds * 1e3 << ',' << s.textRenders << ',' << s.drawCalls << ',' << s.renderScale << '\n';
      }
      last = now;
    };
    frontend::SetFrameObserver(obs);
    const std::string data = (dir / "data").string();
    const std::string size = std::to_string(kWidth) + "x" + std::to_string(kHeight);
    const char* argv[] = {"lunder", "--data-dir", data.c_str(), "--seed", "1", "--consent", "not-required",
                          "--size", size.c_str(), "--script", script.c_str()};
    const int code = app::Main(static_cast<int>(std::size(argv)), argv, app::RunInWindow);
    frontend::SetFrameObserver({});
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    if (code != 0) {
      state.SkipWithError("the run did not finish cleanly");
      return;
    }
    Report(state, ms);
    // Where a frame goes: the world's step and the drawing as submitted (the software
    // renderer finishes the drawing while the frame is shown).
    state.counters["step_median_ms"] = Median(stepMs);
    state.counters["draw_median_ms"] = Median(drawMs);
    state.counters["draw_calls"] = Median(calls);
  }
}

}  // namespace

BENCHMARK(BM_BareClearAndSwap)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptedRun)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
