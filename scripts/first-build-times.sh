#!/usr/bin/env bash
# Times what a new developer waits for on a fresh clone: ./run.sh to the app's
# first scene shown in a window (under Xvfb), and ./test.sh to its end.
#
#   scripts/first-build-times.sh [run|test|both] [REF]
#
# REF (default HEAD) is cloned into a new temporary folder for each of the two.
# WOBBET_CPUS=0-7 runs them on those cores only, to stand in for a smaller
# machine (./run.sh and ./test.sh then see that many cores). The load average
# before and after is printed: other work on the machine slows the figures.
set -euo pipefail
cd "$(dirname "$0")/.."
what=${1:-both}
ref=${2:-HEAD}
repo=$(pwd)
commit=$(git rev-parse --short "$ref")

pin=()
if [ -n "${WOBBET_CPUS:-}" ]; then pin=(taskset -c "$WOBBET_CPUS"); fi

clone() {
  local dir
  dir=$(mktemp -d)
  git clone -q "$repo" "$dir/wobbet"
  git -C "$dir/wobbet" checkout -q "$commit"
  echo "$dir"
}

since() { echo $(($(date +%s) - $1)); }

time_run() {
  local dir log start pid waited=0
  dir=$(clone)
  log=$dir/run.log
  start=$(date +%s)
  # Its own session, so the app, the server and Xvfb stop together.
  (cd "$dir/wobbet" && exec setsid bash -c 'echo $$ >"$0"; exec "$@"' "$dir/session" \
    "${pin[@]}" xvfb-run -a -s '-screen 0 1280x800x24' ./run.sh) >"$log" 2>&1 &
  pid=$!
  local built="" demo=""
  while kill -0 "$pid" 2>/dev/null; do
    # make_demo makes its folder first: the build is done then.
    if [ -z "$built" ] && [ -d "$dir/wobbet/build/demo" ]; then built=$(since "$start"); fi
    if [ -z "$demo" ] && grep -qE '^demo content (written|in .* is up to date)' "$log"; then demo=$(since "$start"); fi
    if grep -q '^\[platform\] screenView ' "$log"; then break; fi
    sleep 1
    waited=$((waited + 1))
    if ((waited > 3600)); then break; fi
  done
  local total
  total=$(since "$start")
  if grep -q '^\[platform\] screenView ' "$log"; then
    echo "run.sh: first window after ${total} s (build done at ${built:-?} s, demo content at ${demo:-?} s)"
  else
    echo "run.sh: no window after ${total} s; see $log" >&2
  fi
  kill -TERM -- "-$(cat "$dir/session")" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  grep -E '^  (resource folder|server tree|speech, sounds and videos):' "$log" | sed 's/^/  make_demo /' || true
  rm -rf "$dir"
}

time_test() {
  local dir start status=0
  dir=$(clone)
  start=$(date +%s)
  (cd "$dir/wobbet" && "${pin[@]}" ./test.sh) >"$dir/test.log" 2>&1 || status=$?
  echo "test.sh: exit $status after $(since "$start") s"
  grep -E 'tests passed|tests failed' "$dir/test.log" || true
  sed -n '/The ten slowest tests:/,$p' "$dir/test.log"
  if [ "$status" = 0 ]; then rm -rf "$dir"; else echo "log kept: $dir/test.log"; fi
}

echo "commit $commit; cores: $("${pin[@]}" nproc) of $(nproc --all); $(uptime | sed 's/.*load/load/')"
case "$what" in
  run) time_run ;;
  test) time_test ;;
  both) time_run && time_test ;;
  *) echo "usage: $0 [run|test|both] [REF]" >&2; exit 2 ;;
esac
echo "after: $(uptime | sed 's/.*load/load/')"
