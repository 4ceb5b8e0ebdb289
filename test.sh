#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
wobbet_install_deps

# WOBBET_JOBS caps the build and test parallelism on a shared machine.
jobs=${WOBBET_JOBS:-$(nproc 2>/dev/null || echo 4)}
cmake -S . -B build-test $(wobbet_generator build-test) -DCMAKE_BUILD_TYPE=Debug -DWOBBET_SANITIZE=ON -DWOBBET_BENCH=ON
cmake --build build-test -j "$jobs"

# No display is needed: the tests run the engine headless (the benchmarks that
# want a window start their own Xvfb where it is installed).
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1
cd build-test
status=0
# Each test runs a whole sanitized app: more than eight at once starve a shared machine's memory.
ctest_jobs=$((jobs < 8 ? jobs : 8))
ctest --output-on-failure -j "$ctest_jobs" --timeout 300 | tee ctest-output.txt || status=$?

echo
echo "The ten slowest tests:"
grep -E 'Test +#[0-9]+: ' ctest-output.txt | sed -E 's/.*Test +#[0-9]+: ([^ ]+) .* ([0-9.]+) sec$/\2 s  \1/' |
  sort -rn | head -10 || true  # the summary never decides the outcome
exit "$status"
