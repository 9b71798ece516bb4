#!/usr/bin/env bash
# Cross-builds the Windows files with MinGW-w64: the plugin DLL, zt.exe and
# the pass-through baseline it ships with (build/windows/lib/zenti-tintel/,
# build/windows/bin/), and the Windows build of the headless host and its
# tests; checks the files' export and import tables, and runs the host-level
# tests against the DLL under Wine on a virtual X display.
#
#   scripts/windows.sh             build, then check the built files and test
#                                  the built DLL
#   scripts/windows.sh --build     build only
#   scripts/windows.sh --test DLL  check and test another copy of the DLL (an
#                                  unpacked package) with the built tests
#   scripts/windows.sh --check FILE...
#                                  check the tables of DLLs and programs
#   scripts/windows.sh --session COMMAND [ARG...]
#                                  run COMMAND with one virtual display and
#                                  the Wine prefix ready for all the Windows
#                                  programs it starts
#   scripts/windows.sh --host-tests DLL
#                                  inside a session: the host-level tests
#                                  against DLL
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

# Wine's WGL needs an X display; starting the prefix costs seconds, so one
# display and one start serve everything COMMAND runs.
session() {
    xvfb-run -a -s "-screen 0 1024x768x24" "$root/scripts/windows.sh" --in-session "$@"
}

# Inside the display: the prefix started, COMMAND run, and the prefix's
# processes ended while the display is still there.
in_session() {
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
    "$@" || status=$?
    timeout 60 wineserver -w || wineserver -k
    return "$status"
}

# The tests load this DLL in place of the one they were built with.
host_tests() {
    (cd "$build" && ZT_TEST_TINTEL_PATH=$1 ctest --output-on-failure -j"$jobs")
}

# What a host sees of a plugin DLL: a 64-bit DLL exporting exactly the two
# entry points by their plain names, and needing nothing but Windows' own
# DLLs (shell32 is loaded at run time, so it is not among them). What a user
# runs of zt.exe: a 64-bit console program needing nothing but Windows' own
# DLLs (user32 and gdi32 for the hidden window its GL context draws with).
check_file() {
    local file=$1 table exports imports expected what
    table=$("$objdump" -p "$file")
    fail() {
        echo "$file: $1" >&2
        exit 1
    }
    grep -q "file format pei-x86-64" <<<"$table" || fail "not a 64-bit Windows file"
    case "$file" in
    *.dll)
        exports=$(awk '/\[Ordinal\/Name Pointer\] Table/ {inside = 1; next}
                       inside && /^\t\[/ {print $NF; next}
                       inside {exit}' <<<"$table" | sort | paste -sd' ')
        [ "$exports" = "SetLogCallback plugMain" ] || fail "exports \"$exports\", not \"SetLogCallback plugMain\""
        expected="kernel32.dll msvcrt.dll opengl32.dll"
        what="exports $exports"
        ;;
    *.exe)
        grep -q "(Windows CUI)" <<<"$table" || fail "not a console program"
        what="a console program"
        expected="gdi32.dll kernel32.dll msvcrt.dll opengl32.dll user32.dll"
        ;;
    *) fail "neither a DLL nor a program" ;;
    esac
    imports=$(awk '/DLL Name:/ {print tolower($3)}' <<<"$table" | sort | paste -sd' ')
    [ "$imports" = "$expected" ] || fail "imports \"$imports\", not \"$expected\""
    echo "$file: $what; imports $imports"
}

usage() {
    echo "usage: scripts/windows.sh [--build | --test DLL | --check FILE... | --session COMMAND... | --host-tests DLL]" >&2
    exit 2
}

case "${1:-}" in
--in-session)
    shift
    in_session "$@"
    exit
    ;;
--session)
    [ $# -ge 2 ] || usage
    shift
    session "$@"
    exit
    ;;
--host-tests)
    [ -f "${2:-}" ] || usage
    host_tests "$(realpath "$2")"
    exit
    ;;
--check)
    [ $# -ge 2 ] || usage
    shift
    for f in "$@"; do check_file "$f"; done
    exit
    ;;
--test)
    [ -f "${2:-}" ] || usage
    dll=$(realpath "$2")
    check_file "$dll"
    session "$root/scripts/windows.sh" --host-tests "$dll"
    exit
    ;;
--build | "") ;;
*) usage ;;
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
        # The upstream version, from the tarball's name, for the notices.
        basename "$apt_dir/$package"/*.orig.tar.* | sed 's/^[^_]*_//; s/\.orig\.tar\..*$//' >"$folder.version"
    done
    rm -rf "$apt_dir"
}
# stb's headers are included as <stb/...>, as Debian's libstb-dev installs
# them: its folder is the include folder's stb/.
missing=()
[ -f "$deps/glew/src/glew.c" ] && [ -f "$deps/glew.version" ] || missing+=(glew "$deps/glew")
[ -f "$deps/libpng/png.c" ] && [ -f "$deps/libpng.version" ] || missing+=(libpng1.6 "$deps/libpng")
[ -f "$deps/stb/stb/stb_image.h" ] && [ -f "$deps/stb/stb.version" ] || missing+=(libstb "$deps/stb/stb")
if [ ${#missing[@]} -gt 0 ]; then fetch_sources "${missing[@]}"; fi

cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DZT_GLEW_SOURCE_DIR="$deps/glew" -DZT_PNG_SOURCE_DIR="$deps/libpng" -DZT_STB_SOURCE_DIR="$deps/stb"
cmake --build "$build" -j"$jobs"

if [ "${1:-}" = "--build" ]; then exit; fi
dll=$build/lib/zenti-tintel/ZentiTintel.dll
for f in "$dll" "$build/lib/zenti-tintel/zt_passthrough.dll" "$build/bin/zt.exe"; do check_file "$f"; done
session "$root/scripts/windows.sh" --host-tests "$dll"
