#!/usr/bin/env bash
# Runs every scripted walk three times side by side while stress-ng keeps
# every core busy, for a number of rounds (10 unless given), and counts the
# walks that ended elsewhere. A headless run waits for its work in flight, so
# the machine's load must not change where a walk ends.
#   scripts/stress-walks.sh [ROUNDS]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
wobbet_install_deps stress-ng

rounds=${1:-10}
jobs=$(nproc 2>/dev/null || echo 4)
build=build-stress
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DWOBBET_BENCH=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target test_programs >/dev/null

export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
log=$(mktemp -d)
trap 'kill "$stress_pid" 2>/dev/null || true; rm -rf "$log"' EXIT
stress-ng --cpu "$jobs" --quiet &
stress_pid=$!

walks=0
failed=0
for round in $(seq "$rounds"); do
  pids=()
  for copy in 1 2 3; do
    (cd "$build" && ctest -R ScriptedWalk -j "$jobs" --timeout 300 >"$log/round$round-$copy.txt" 2>&1) &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid" || true; done
  round_walks=0
  round_failed=0
  for copy in 1 2 3; do
    out="$log/round$round-$copy.txt"
    round_walks=$((round_walks + $(grep -c -E 'Test +#[0-9]+: Demo/ScriptedWalk' "$out" || true)))
    round_failed=$((round_failed + $(grep -E 'Test +#[0-9]+: Demo/ScriptedWalk' "$out" | grep -c -v ' Passed ' || true)))
    grep -E 'Test +#[0-9]+: Demo/ScriptedWalk' "$out" | grep -v ' Passed ' | sed 's/^/  /' || true
  done
  walks=$((walks + round_walks))
  failed=$((failed + round_failed))
  echo "round $round: $round_walks walks, $round_failed failed"
done
echo "stress: $rounds rounds, $walks walks, $failed failed, every core busy with stress-ng"
[ "$failed" -eq 0 ]
