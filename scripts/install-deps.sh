#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the renderer need.
set -euo pipefail

packages=(
    build-essential cmake pkg-config python3
    libglew-dev libegl-dev libgl-dev libegl-mesa0 libgl1-mesa-dri
    libgtest-dev libgmock-dev libbenchmark-dev
    glslang-tools libpng-dev libstb-dev libcli11-dev nlohmann-json3-dev
    ffmpeg
    # zt live: its window, its panel and the input its tests drive.
    libglfw3-dev libimgui-dev xdotool imagemagick
    # The fuzz build (scripts/fuzz.sh): clang with libFuzzer and the sanitizers.
    clang-14 libclang-rt-14-dev
    # The Windows DLL and zt.exe: cross compiler, zlib built for it,
    # GoogleTest's sources, 64-bit Wine and a virtual X display to run the
    # tests in.
    g++-mingw-w64-x86-64-posix libz-mingw-w64-dev googletest wine wine64 xvfb xauth
    # The packages' tests unpack the zip as a user would.
    unzip
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y "${missing[@]}"
