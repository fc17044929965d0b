#!/usr/bin/env bash
# Frame times of the window under Mesa's software renderer on two cores: a scripted run of
# the game at 1280 x 720 beside a bare clear-and-swap loop (bench/frame_times.cpp).
#   bench/frame_times.sh [build dir, default build/release] [extra benchmark flags]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
shift || true
if [ ! -x "$build/bench/bench_frame_times" ]; then
  if [ "$build" = build/release ]; then cmake --preset release >/dev/null
  else cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null; fi
  cmake --build "$build" --target bench_frame_times
fi
cores=${LUNDER_BENCH_CORES:-0,1}
# The window sizes llvmpipe's thread pool from the cores taskset leaves it (LP_NUM_THREADS,
# when set, wins).
export LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy
exec xvfb-run -a -s "-screen 0 1920x1080x24" taskset -c "$cores" "$build/bench/bench_frame_times" "$@"
