#!/usr/bin/env bash
# Cross-builds the Windows DLL (build/windows/lib/zenti-tintel/ZentiTintel.dll)
# and the Windows build of the headless host and its tests with MinGW-w64,
# checks the DLL's export and import tables, and runs the host-level tests
# against the DLL under Wine on a virtual X display.
#
#   scripts/windows.sh             build, then check and test the built DLL
#   scripts/windows.sh --build     build only
#   scripts/windows.sh --test DLL  check and test another copy of the DLL (an
#                                  unpacked package) with the built tests
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build=$root/build/windows
deps=$build/deps
jobs=$(nproc)
objdump=x86_64-w64-mingw32-objdump

export WINEPREFIX=$build/wine-prefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="winemenubuilder.exe=d"

# Runs inside xvfb-run: Wine's WGL needs an X display.
run_tests() {
    wine wineboot --init
    # Wine links the user's Documents folder and its siblings to the Unix
    # home folder; real folders keep everything the tests write inside the
    # prefix.
    local link
    find "$WINEPREFIX/drive_c/users" -mindepth 2 -maxdepth 2 -type l -print0 |
        while IFS= read -r -d '' link; do
            rm "$link"
            mkdir "$link"
        done
    local status=0
    # The tests load this DLL in place of the one they were built with.
    (cd "$build" && ZT_TEST_TINTEL_PATH=$dll ctest --output-on-failure -j"$jobs") || status=$?
    # Let the prefix's processes end while the display is still there.
    timeout 60 wineserver -w || wineserver -k
    return "$status"
}

# What a host sees of the DLL: a 64-bit DLL exporting exactly the two entry
# points by their plain names, and needing nothing but Windows' own DLLs
# (shell32 is loaded at run time, so it is not among them).
check_tables() {
    local table exports imports
    table=$("$objdump" -p "$dll")
    fail() {
        echo "$dll: $1" >&2
        exit 1
    }
    grep -q "file format pei-x86-64" <<<"$table" || fail "not a 64-bit Windows DLL"
    exports=$(awk '/\[Ordinal\/Name Pointer\] Table/ {inside = 1; next}
                   inside && /^\t\[/ {print $NF; next}
                   inside {exit}' <<<"$table" | sort | paste -sd' ')
    [ "$exports" = "SetLogCallback plugMain" ] || fail "exports \"$exports\", not \"SetLogCallback plugMain\""
    imports=$(awk '/DLL Name:/ {print tolower($3)}' <<<"$table" | sort | paste -sd' ')
    [ "$imports" = "kernel32.dll msvcrt.dll opengl32.dll" ] ||
        fail "imports \"$imports\", not \"kernel32.dll msvcrt.dll opengl32.dll\""
    echo "$dll: exports $exports; imports $imports"
}

# Checks and tests the DLL named by $dll with the built tests.
check_and_test() {
    check_tables
    xvfb-run -a -s "-screen 0 1024x768x24" "$root/scripts/windows.sh" --run-tests "$dll"
}

dll=$build/lib/zenti-tintel/ZentiTintel.dll
case "${1:-}" in
--run-tests)
    dll=$2
    run_tests
    exit
    ;;
--test)
    [ -f "${2:-}" ] || {
        echo "usage: scripts/windows.sh --test DLL" >&2
        exit 2
    }
    dll=$(realpath "$2")
    check_and_test
    exit
    ;;
--build | "") ;;
*)
    echo "usage: scripts/windows.sh [--build | --test DLL]" >&2
    exit 2
    ;;
esac

scripts/install-deps.sh

# Debian has no MinGW build of GLEW, libpng or stb, but their source
# packages hold the sources: fetch_sources unpacks the upstream tarball of
# each into the build folder (the Debian changes are not needed to compile
# them). apt fetches them through a deb-src copy of this machine's own Debian
# entry; that entry and the package lists stay in the build folder, the
# system's sources are not touched.
#   fetch_sources SOURCE-PACKAGE FOLDER [SOURCE-PACKAGE FOLDER ...]
fetch_sources() {
    local apt_dir=$deps/apt
    rm -rf "$apt_dir"
    mkdir -p "$apt_dir/lists/partial"
    local list
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
        list=$apt_dir/src.sources
        sed 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources >"$list"
    else
        list=$apt_dir/src.list
        sed -n 's/^deb /deb-src /p' /etc/apt/sources.list >"$list"
    fi
    local options=(-o "Dir::Etc::SourceList=$list" -o Dir::Etc::SourceParts=- -o "Dir::State::Lists=$apt_dir/lists"
        -o Dir::Cache::pkgcache= -o Dir::Cache::srcpkgcache=)
    if [ "$(id -u)" -eq 0 ]; then options+=(-o APT::Sandbox::User=root); fi
    apt-get "${options[@]}" -qq update
    local package folder
    while [ $# -gt 0 ]; do
        package=$1 folder=$2
        shift 2
        # Only the upstream tarball: a security update's Debian files may be
        # listed before the mirror has them, its upstream tarball is older.
        rm -rf "$folder" "$apt_dir/$package"
        mkdir -p "$folder" "$apt_dir/$package"
        (cd "$apt_dir/$package" && apt-get "${options[@]}" -qq source --download-only --tar-only "$package")
        tar -xf "$apt_dir/$package"/*.orig.tar.* -C "$folder" --strip-components=1
    done
    rm -rf "$apt_dir"
}
# stb's headers are included as <stb/...>, as Debian's libstb-dev installs
# them: its folder is the include folder's stb/.
missing=()
[ -f "$deps/glew/src/glew.c" ] || missing+=(glew "$deps/glew")
[ -f "$deps/libpng/png.c" ] || missing+=(libpng1.6 "$deps/libpng")
[ -f "$deps/stb/stb/stb_image.h" ] || missing+=(libstb "$deps/stb/stb")
if [ ${#missing[@]} -gt 0 ]; then fetch_sources "${missing[@]}"; fi

cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DZT_GLEW_SOURCE_DIR="$deps/glew" -DZT_PNG_SOURCE_DIR="$deps/libpng" -DZT_STB_SOURCE_DIR="$deps/stb"
cmake --build "$build" -j"$jobs"

if [ "${1:-}" = "--build" ]; then exit; fi
check_and_test
