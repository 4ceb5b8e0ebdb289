#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need.
# Sourced by run.sh and test.sh.

WOBBET_PACKAGES=(
  build-essential cmake pkg-config ninja-build
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev
  libbox2d-dev libsqlite3-dev libcurl4-openssl-dev nlohmann-json3-dev libzip-dev
  libgtest-dev libcpp-httplib-dev fonts-dejavu-core
  libwebkit2gtk-4.1-dev xvfb
  # A key pressed over the web view's window in its test.
  xdotool
  # The demo content: clip art rendered with librsvg, rounded and reading
  # fonts, speech encoded to MP3, short videos.
  openclipart-svg librsvg2-dev librsvg2-bin fonts-quicksand fonts-sil-andika espeak-ng lame ffmpeg
  # Single-stroke letters for tracing.
  hershey-fonts-data
  # The demo server's HTTPS certificate.
  openssl
)

# The generator for a new build folder: Ninja keeps every core busy across
# targets (Make builds the targets named on one command line one by one). A
# folder made before keeps the generator it was made with.
wobbet_generator() {
  if [ ! -f "$1/CMakeCache.txt" ] && command -v ninja >/dev/null 2>&1; then echo "-GNinja"; fi
}

wobbet_install_deps() {
  local missing=()
  local p
  for p in "${WOBBET_PACKAGES[@]}" "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  if ((${#missing[@]} == 0)); then
    return 0
  fi
  if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null 2>&1; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq || true
    apt-get install -y -qq "${missing[@]}"
  else
    echo "These Debian packages are missing: ${missing[*]}" >&2
    echo "Install them with: sudo apt-get install ${missing[*]}" >&2
    return 1
  fi
}
