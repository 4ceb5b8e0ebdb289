#!/usr/bin/env bash
# Builds the app, makes the demo content, starts the demo server and the app.
# Extra arguments go to the app (e.g. --headless --run-for 3000 --screenshot out.png).
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
wobbet_install_deps

edition=wobbet
if [ "${WOBBET_EDITION:-free}" = "pro" ]; then edition=wobbet-pro; fi

# Only what this script runs: the edition, its web view host, the generator
# and the demo server (the tests and the benchmarks are built on request, see
# the README). WOBBET_JOBS caps the build's parallel jobs on a shared machine.
jobs=${WOBBET_JOBS:-$(nproc 2>/dev/null || echo 4)}
cmake -S . -B build $(wobbet_generator build) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWOBBET_TESTS=OFF
cmake --build build -j "$jobs" --target "$edition" wobbet-webview make_demo demo_server

# The generator skips its work when neither it nor its inputs changed.
./build/make_demo build/demo

# The demo server on 8089, or on the next free port when that one is taken;
# the app then gets a copy of the settings that names that port.
settings=build/demo/settings.json
server_pid=""
trap '[ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true' EXIT
if [ -x build/demo_server ]; then
  log=build/demo/server.log
  for port in $(seq 8089 8109); do
    : >"$log"
    ./build/demo_server --tls 8443 build/demo/server "$port" >"$log" 2>&1 &
    server_pid=$!
    for _ in $(seq 50); do
      if grep -q "serving" "$log" || ! kill -0 "$server_pid" 2>/dev/null; then break; fi
      sleep 0.1
    done
    if grep -q "serving" "$log"; then break; fi
    wait "$server_pid" 2>/dev/null || true
    server_pid=""
    echo "Port $port is taken; trying the next one."
  done
  if [ -z "$server_pid" ]; then
    echo "The demo server could not start on any port from 8089 to 8109 (see $log)." >&2
    exit 1
  fi
  echo "The demo server is on port $port; its requests are logged in $log."
  if [ "$port" != 8089 ]; then
    settings=build/demo/settings-$port.json
    sed "s/127\.0\.0\.1:8089/127.0.0.1:$port/g" build/demo/settings.json >"$settings"
  fi
fi

./build/$edition --resources build/demo/resources --settings "$settings" "$@"
