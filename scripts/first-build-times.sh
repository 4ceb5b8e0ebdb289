#!/usr/bin/env bash
# Times what a new developer waits for on a fresh clone: ./run.sh to the app's
# first scene shown in a window (under Xvfb), and ./test.sh to its end.
#
#   scripts/first-build-times.sh [run|test|both] [REF]
#
# REF (default HEAD) is cloned into a new temporary folder for each of the two.
# WOBBET_CPUS=0-7 runs them on those cores only, to stand in for a smaller
# machine (./run.sh and ./test.sh then see that many cores). Other work on the
# machine slows the wall times: the load average is printed before and after,
# and the CPU time used, whose share of the cores is what an idle machine
# would take at the least.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
wobbet_install_deps time
what=${1:-both}
ref=${2:-HEAD}
repo=$(pwd)
commit=$(git rev-parse --short "$ref")

pin=()
if [ -n "${WOBBET_CPUS:-}" ]; then pin=(taskset -c "$WOBBET_CPUS"); fi
cores=$("${pin[@]}" nproc)

clone() {
  local dir
  dir=$(mktemp -d)
  git clone -q "$repo" "$dir/wobbet"
  git -C "$dir/wobbet" checkout -q "$commit"
  echo "$dir"
}

since() { echo $(($(date +%s) - $1)); }

cpu_line() {  # FILE: "wall user sys" as /usr/bin/time wrote them
  read -r wall user sys <"$1"
  awk -v w="$wall" -v u="$user" -v s="$sys" -v n="$cores" \
    'BEGIN { printf "%.0f s of CPU (%.0f s on %d idle cores at the least) in %.0f s\n", u + s, (u + s) / n, n, w }'
}

time_run() {
  local dir log start pid built="" demo="" window=""
  dir=$(clone)
  log=$dir/run.log
  : >"$log"
  start=$(date +%s)
  # The app stops by itself a few seconds after its first screen.
  (cd "$dir/wobbet" && "${pin[@]}" /usr/bin/time -f '%e %U %S' -o "$dir/cpu" \
    xvfb-run -a -s '-screen 0 1280x800x24' ./run.sh --run-for 5000) >"$log" 2>&1 &
  pid=$!
  while kill -0 "$pid" 2>/dev/null; do
    # make_demo makes its folder first: the build is done then.
    if [ -z "$built" ] && [ -d "$dir/wobbet/build/demo" ]; then built=$(since "$start"); fi
    if [ -z "$demo" ] && grep -qE '^demo content (written|in .* is up to date)' "$log"; then demo=$(since "$start"); fi
    if [ -z "$window" ] && grep -q '^\[platform\] screenView ' "$log"; then window=$(since "$start"); fi
    sleep 1
  done
  wait "$pid" || true
  if [ -n "$window" ]; then
    echo "run.sh: first window after ${window} s (build done at ${built:-?} s, demo content at ${demo:-?} s)"
    grep -E '^  (resource folder|server tree|speech, sounds and videos):' "$log" | sed 's/^/  make_demo /' || true
    echo "  run.sh used $(cpu_line "$dir/cpu")"
    rm -rf "$dir"
  else
    echo "run.sh: no window after $(since "$start") s; see $log" >&2
  fi
}

time_test() {
  local dir start status=0
  dir=$(clone)
  start=$(date +%s)
  (cd "$dir/wobbet" && "${pin[@]}" /usr/bin/time -f '%e %U %S' -o "$dir/cpu" ./test.sh) >"$dir/test.log" 2>&1 ||
    status=$?
  echo "test.sh: exit $status after $(since "$start") s"
  echo "  test.sh used $(cpu_line "$dir/cpu")"
  grep -E 'tests passed|tests failed' "$dir/test.log" || true
  sed -n '/The ten slowest tests:/,$p' "$dir/test.log"
  if [ "$status" = 0 ]; then rm -rf "$dir"; else echo "log kept: $dir/test.log"; fi
}

echo "commit $commit; cores: $cores of $(nproc --all); $(uptime | sed 's/.*load/load/')"
case "$what" in
  run) time_run ;;
  test) time_test ;;
  both) time_run && time_test ;;
  *)
    echo "usage: $0 [run|test|both] [REF]" >&2
    exit 2
    ;;
esac
echo "after: $(uptime | sed 's/.*load/load/')"
