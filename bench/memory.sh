#!/usr/bin/env bash
# Peak resident memory (VmHWM at exit, /usr/bin/time's %M) of the game at fixed points,
# median of the runs, for this build beside another (the build before a change):
#   headless: the bot (--autoplay 3 --seed 1, fresh data dir) stopped after 10,000 frames,
#             and its whole three runs; and the resident memory (VmRSS) one second into a
#             run still going then (--autoplay 50: three runs end within the second), long
#             after the start-up's logged error;
#   window:   a bare clear-and-swap SDL + OpenGL window (bench_frame_times' bare loop), and
#             the game from its menu, the bot running 900 frames, at 1280 x 720 under Xvfb
#             with Mesa's software renderer on two cores, as bench/frame_times.sh runs it.
#   bench/memory.sh [lunder, default build/release/app/lunder] [other lunder] [runs, default 3]
# LUNDER_BENCH_SETTINGS=FILE runs every game with --settings FILE; LUNDER_BENCH_WINDOW=0 skips
# the window runs.
set -eu
cd "$(dirname "$0")/.."
exe=$(realpath "${1:-build/release/app/lunder}")
other=${2:+$(realpath "$2")}
runs=${3:-3}
cores=${LUNDER_BENCH_CORES:-0,1}
settings=()
[ -n "${LUNDER_BENCH_SETTINGS:-}" ] && settings=(--settings "$LUNDER_BENCH_SETTINGS")
bare=$(dirname "$(dirname "$exe")")/bench/bench_frame_times
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
median() { sort -n | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : int((a[NR/2]+a[NR/2+1])/2)}'; }
mib() { awk -v k="$1" 'BEGIN {printf "%.1f", k / 1024}'; }

# Peak KB of one run of the command, /usr/bin/time inside any wrapper (xvfb-run) so that it
# measures the program itself; the data dir is made fresh each time.
wrap=()
peak() {
  rm -rf "$tmp/data"
  "${wrap[@]}" /usr/bin/time -o "$tmp/peak" -f %M "$@" >/dev/null 2>&1 || true
  tail -1 "$tmp/peak"
}
median_of() { for ((i = 0; i < runs; ++i)); do peak "$@"; done | median; }

headless() { median_of "$1" --headless --autoplay 3 --seed 1 --data-dir "$tmp/data" "${settings[@]}" "${@:2}"; }
printf 'until window MainMenu 60\nbot on\nclick Start_OnClick\nframes 900\nquit\n' > "$tmp/run.script"
export LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy
window() {
  median_of "$1" --data-dir "$tmp/data" --seed 1 --consent not-required --size 1280x720 "${settings[@]}" \
    --script "$tmp/run.script"
}

builds=("$exe"); [ -n "$other" ] && builds+=("$other")
echo "peak resident memory, MiB, median of $runs runs; this: $exe${other:+; other: $other}"
printf '%-34s%14s' "" this; [ -n "$other" ] && printf '%14s' other; echo
row() {
  local what=$1; shift
  printf '%-34s' "$what"
  for b in "${builds[@]}"; do printf '%14s' "$(mib "$("$@" "$b")")"; done; echo
}
h10k() { headless "$1" --frames 10000; }
hall() { headless "$1"; }
# Resident (not peak) memory one second into the bot's runs, long after the start-up's
# logged error: what the run keeps, once the lookups of that error's frames are over. Fifty
# runs, so the game is still running a second in (its three runs are over by then); a run
# that has ended all the same is an error, not a 0 in the table.
resident() {
  rm -rf "$tmp/data"
  "$1" --headless --autoplay 50 --seed 1 --data-dir "$tmp/data" "${settings[@]}" >/dev/null 2>&1 &
  local pid=$! kb
  sleep 1
  kb=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status" 2>/dev/null)
  kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true
  [ -n "$kb" ] || { echo "memory.sh: $1 ended within a second; no resident figure" >&2; return 1; }
  echo "$kb"
}
hres() { for ((i = 0; i < runs; ++i)); do resident "$1"; done | median; }
row "headless, 10,000 frames" h10k
row "headless, the bot's three runs" hall
row "headless, resident after 1 s" hres
if [ "${LUNDER_BENCH_WINDOW:-1}" != 0 ]; then
  wrap=(xvfb-run -a -s "-screen 0 1920x1080x24" taskset -c "$cores")
  b=
  if [ -x "$bare" ]; then
    b=$(median_of "$bare" --benchmark_filter=BareClearAndSwap)
    echo "bare SDL + OpenGL window            $(mib "$b") (bench_frame_times)"
  fi
  printf '%-34s' "window, menu + 900 frames"
  for e in "${builds[@]}"; do
    w=$(window "$e")
    printf '%22s' "$(mib "$w")${b:+ (+$(mib $((w - b))))}"
  done
  echo
fi
