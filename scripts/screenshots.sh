#!/usr/bin/env bash
# Remakes the README's screenshots in docs/: builds the app, makes the demo
# content, serves it on a free port and runs the first-run walk headless,
# taking a picture of the avatar chooser, the main menu and a two-choice game.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
wobbet_install_deps

jobs=$(nproc 2>/dev/null || echo 4)
cmake -S . -B build $(wobbet_generator build) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWOBBET_TESTS=OFF >/dev/null
cmake --build build -j "$jobs" --target wobbet make_demo demo_server >/dev/null
./build/make_demo build/demo

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
work=$(mktemp -d)
trap 'kill "$server_pid" 2>/dev/null || true; rm -rf "$work"' EXIT
./build/demo_server build/demo/server "$port" >"$work/server.log" 2>&1 &
server_pid=$!
sed "s/127\.0\.0\.1:8089/127.0.0.1:$port/g" build/demo/settings.json >"$work/settings.json"
sleep 1

mkdir -p docs
shot() {  # name, app time in ms
  mkdir -p "$work/$1"
  ./build/wobbet --headless --seed 7 --resources build/demo/resources --settings "$work/settings.json" \
    --documents "$work/$1" --input tools/demo/firstRun.input --run-for "$2" --screenshot "docs/$1.png" >/dev/null
  echo "docs/$1.png"
}
shot avatar-chooser 2500
shot main-menu 8500
shot two-choice-game 17800
