#!/usr/bin/env bash
# Builds the app, makes the demo content, starts the demo server and the app.
# Extra arguments go to the app (e.g. --headless --run-for 3000 --screenshot out.png).
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
wobbet_install_deps

jobs=$(nproc 2>/dev/null || echo 4)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWOBBET_TESTS=OFF
cmake --build build -j "$jobs"

./build/make_demo build/demo

server_pid=""
if [ -x build/demo_server ]; then
  ./build/demo_server build/demo/server 8089 &
  server_pid=$!
  trap '[ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true' EXIT
fi

edition=wobbet
if [ "${WOBBET_EDITION:-free}" = "pro" ]; then edition=wobbet-pro; fi
./build/$edition --resources build/demo/resources --settings build/demo/settings.json "$@"
