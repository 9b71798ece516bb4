#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test: once in an optimised
# build, once under AddressSanitizer and UndefinedBehaviorSanitizer; then
# makes the packages in dist/ and tests them as a user would, the Windows
# DLL's host-level tests running under Wine on the DLL unpacked from its zip.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc)

scripts/install-deps.sh

cmake -S . -B build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build/release -j"$jobs"
(cd build/release && ctest --output-on-failure -j"$jobs")
scripts/fuzz.sh  # plugMain under libFuzzer: a bounded run in a clang build

cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=Debug -DZT_SANITIZE=ON
cmake --build build/sanitize -j"$jobs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
# use_tls=0: LeakSanitizer's tracer crashes on the dynamic thread-local blocks
# of Mesa's software rasteriser when it scans them at exit.
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0:use_tls=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd build/sanitize && ctest --output-on-failure -j"$jobs")
# Reuses build/release and builds the DLL (scripts/windows.sh --build).
scripts/package.sh
