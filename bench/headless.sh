#!/usr/bin/env bash
# headless.sh [lunder exe, default build/release/app/lunder] [runs, default 5]
# Game seconds per wall second of the headless bot (--autoplay 3 --seed 1) on one core
# (taskset -c ${LUNDER_BENCH_CORE:-1}), beside the empty world (bench_empty_world in the same
# build, on the same core), median of the runs.
set -eu
exe=${1:-build/release/app/lunder}; runs=${2:-5}; core=${LUNDER_BENCH_CORE:-1}
# Service addresses the game refuses at once: no run waits on a network reply.
settings=${LUNDER_BENCH_SETTINGS:-$(dirname "$0")/offline-settings.json}
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
median() { sort -g | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
run() { rm -rf "$tmp/data"; taskset -c "$core" "$exe" --headless --autoplay 3 --seed 1 --settings "$settings" --data-dir "$tmp/data" "$@" >/dev/null 2>&1; }
# The run is deterministic: one traced run gives its frame count (1/60 s each); the timed runs
# write no trace.
run --trace "$tmp/t.jsonl"
frames=$(grep -o '"f": *[0-9]*' "$tmp/t.jsonl" | tail -1 | grep -o '[0-9]*$')
game=$(awk -v f="$frames" 'BEGIN {print f / 60}')
rates=()
for ((i = 0; i < runs; ++i)); do
  s=$(date +%s.%N); run; e=$(date +%s.%N)
  rates+=("$(awk -v g="$game" -v s="$s" -v e="$e" 'BEGIN {printf "%.0f", g / (e - s)}')")
done
echo "bot: $frames frames = ${game} game s; game s per wall s: ${rates[*]}; median $(printf '%s\n' "${rates[@]}" | median)"
ew=$(dirname "$(dirname "$exe")")/bench/bench_empty_world
if [ -x "$ew" ]; then
  taskset -c "$core" "$ew" --benchmark_repetitions="$runs" --benchmark_report_aggregates_only=true 2>/dev/null | grep -i median || true
fi
