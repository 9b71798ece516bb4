#!/usr/bin/env bash
# Installs what is needed, builds the plugin and the headless host, and renders
# the built-in footage through the plugin: PNG frames and a labelled
# before/after contact sheet in out/.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release
cmake --build build/release -j"$(nproc)" --target ZentiTintel zt-showcase
build/release/host/tools/zt-showcase build/release/effects/ZentiTintel.so out
