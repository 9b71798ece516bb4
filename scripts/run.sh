#!/usr/bin/env bash
# Installs what is needed, builds the plugin and the headless host, and renders
# the built-in footage through the plugin: PNG frames, labelled before/after
# contact sheets and a before/after clip in out/.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release
cmake --build build/release -j"$(nproc)" --target ZentiTintel zt-showcase zt
# The build tree is laid out as an install: programs in bin/, the plugins
# they find at run time in lib/zenti-tintel/.
build/release/bin/zt-showcase out
# Before and after through the zt tool: the figure alone, sparks breaking off
# it while the haze rises; a clip with alpha, and its last frame as a picture.
zt=build/release/bin/zt
look=(--size 320x180 --fps 12 --seconds 2 --transparent --set Scope=Person --set Material=Sparks
      --set Debris=1 --ramp Haze=0:1 --compare)
"$zt" render "${look[@]}" -o out/compare.mov
"$zt" render "${look[@]}" -o out/compare.png
