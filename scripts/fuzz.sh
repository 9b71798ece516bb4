#!/usr/bin/env bash
# Builds the plugMain fuzz target with clang (build/fuzz) and runs it.
#
#   scripts/fuzz.sh              bounded run: the seed inputs in fuzz/corpus/,
#                                then a fixed number of executions from a
#                                fixed seed (part of scripts/test.sh)
#   scripts/fuzz.sh -max_total_time=3600
#                                a longer run; any libFuzzer flags go through,
#                                and the corpus it grows is kept in
#                                build/fuzz/corpus/ for the next long run
#
# Inputs that found something land in build/fuzz/artifacts/; replay one with
# build/fuzz/fuzz/plugmain_fuzz build/fuzz/artifacts/<file>.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZT_FUZZ=ON -DBUILD_TESTING=OFF \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 > /dev/null
cmake --build build/fuzz -j"$(nproc)" --target plugmain_fuzz

mkdir -p build/fuzz/corpus build/fuzz/artifacts
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
# The same leak suppressions and thread-local setting as the sanitizer tests.
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0:use_tls=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
fuzz=(build/fuzz/fuzz/plugmain_fuzz -artifact_prefix=build/fuzz/artifacts/ -max_len=512)
if [ $# -eq 0 ]; then
    # New inputs go to a scratch folder: the seed corpus stays as committed.
    rm -rf build/fuzz/bounded
    mkdir -p build/fuzz/bounded
    exec "${fuzz[@]}" -runs=2000 -seed=1 build/fuzz/bounded fuzz/corpus
fi
exec "${fuzz[@]}" "$@" build/fuzz/corpus fuzz/corpus
