// The cost of the frame itself: 100,000 steps of a world with nothing in it.
// Headless runs step far faster than real time, so the empty frame must stay cheap.
#include <benchmark/benchmark.h>
#include "engine/World.h"

static void BM_EmptyWorld100kFrames(benchmark::State& state) {
  for (auto _ : state) {
    engine::World world;
    for (int i = 0; i < 100000; ++i) world.Step(1.f / 60.f);
    benchmark::DoNotOptimize(&world);
  }
}
BENCHMARK(BM_EmptyWorld100kFrames)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
