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

# The demo server on 8089, and over HTTPS (the video stills' addresses) on
# 8443; each port moves on to the next free one when it is taken, and the app
# then gets a copy of the settings that names the ports. Each server has a log
# of its own, named by its HTTP port, so a second ./run.sh leaves the first
# one's alone.
settings=build/demo/settings.json
server_pid=""
starting=""
trap '[ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null; [ -n "$starting" ] && rm -f "$starting"; true' EXIT
if [ -x build/demo_server ]; then
  port=8089
  tls=8443
  starting=$(mktemp build/demo/server-starting.XXXXXX)
  for _ in $(seq 40); do
    ./build/demo_server --tls "$tls" build/demo/server "$port" "build/demo/api-received-$port.jsonl" \
      >"$starting" 2>&1 &
    server_pid=$!
    for _ in $(seq 50); do
      if grep -q "serving" "$starting" || ! kill -0 "$server_pid" 2>/dev/null; then break; fi
      sleep 0.1
    done
    if grep -q "serving" "$starting"; then break; fi
    status=0
    wait "$server_pid" 2>/dev/null || status=$?
    server_pid=""
    if [ "$status" = 3 ]; then
      echo "Port $tls is taken; trying the next one for HTTPS."
      tls=$((tls + 1))
    else
      echo "Port $port is taken; trying the next one."
      port=$((port + 1))
    fi
  done
  if [ -z "$server_pid" ]; then
    echo "The demo server could not start; its last words:" >&2
    tail -n 5 "$starting" >&2
    exit 1
  fi
  # The log gets its name once the port is ours; the server writes on into it.
  log=build/demo/server-$port.log
  mv -f "$starting" "$log"
  starting=""
  echo "The demo server is on ports $port and $tls (HTTPS); its requests are logged in $log."
  if [ "$port" != 8089 ] || [ "$tls" != 8443 ]; then
    settings=build/demo/settings-$port-$tls.json
    sed "s/127\.0\.0\.1:8089/127.0.0.1:$port/g" build/demo/settings.json >"$settings"
    if [ "$tls" != 8443 ]; then
      # The stills' addresses name 8443: the app connects to this server's port instead.
      sed -i "1a\\  \"connectTo\": [\"127.0.0.1:8443:127.0.0.1:$tls\"]," "$settings"
    fi
  fi
fi

./build/$edition --resources build/demo/resources --settings "$settings" "$@"
