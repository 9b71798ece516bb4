#!/usr/bin/env bash
# Tests the packages as a user would use them, each unpacked into an empty
# temporary folder away from the source and build trees:
#   Linux:   its zt finds its plugin with no option (version, list, render,
#            bench against the shipped baseline, check against the shipped
#            references), nothing points back into the build, the README
#            names every parameter.
#   Windows: the zip holds the DLL, zt.exe, its baseline and the references
#            beside each other; their export and import tables pass the
#            check; under Wine, from the unpacked folder, zt.exe finds the
#            plugin with no option, renders what the Linux zt renders,
#            benchmarks every stage, checks the plugin against the shipped
#            references, says where to get ffmpeg, takes UTF-8 file names;
#            the unpacked DLL passes the host-level tests (one display and
#            one Wine prefix for all of it).
#   Both:    the notices name what the files contain, and the notice check
#            fails when a component's entry is missing.
#
#   scripts/test-packages.sh LINUX.tar.gz WINDOWS.zip
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# The Windows programs' part runs again inside the Wine session this script
# starts (scripts/windows.sh --session), writing its results into the same
# folder.
under_wine=0
if [ "${1:-}" = "--under-wine" ]; then
    under_wine=1
    shift
fi
linux_package=$(realpath "$1")
windows_package=$(realpath "$2")
linux_name=$(basename "$linux_package" .tar.gz)
windows_name=$(basename "$windows_package" .zip)
version=${linux_name#ZentiTintel-}
version=${version%-linux-x86_64}

if [ "$under_wine" -eq 1 ]; then
    work=$3
else
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
fi
record() {  # ok|FAILED NAME
    echo "$1: $2" >>"$work/results"
}
check() {  # NAME COMMAND...: one test
    local name=$1
    shift
    if "$@" >"$work/out.txt" 2>&1; then
        record ok "$name"
        echo "ok: $name"
    else
        record FAILED "$name"
        echo "FAILED: $name" >&2
        sed 's/^/    /' "$work/out.txt" >&2
    fi
}
# The one folder an archive unpacks into, named as the archive.
only_folder() {
    local into=$1 expected=$2
    [ "$(ls -A "$into")" = "$expected" ] || {
        echo "unpacks into: $(ls -A "$into" | paste -sd' '), not $expected"
        return 1
    }
}
same_files() {  # FOLDER EXPECTED...: the folder holds exactly these files
    local folder=$1
    shift
    local found expected
    found=$(cd "$folder" && find . -type f | sed 's|^\./||' | sort)
    expected=$(printf '%s\n' "$@" | sort)
    [ "$found" = "$expected" ] || {
        diff <(echo "$expected") <(echo "$found")
        return 1
    }
}
contains() {  # FILE TEXT...
    local file=$1
    shift
    local text
    for text in "$@"; do
        grep -qF -- "$text" "$file" || {
            echo "$file does not say \"$text\""
            return 1
        }
    done
}

# --- zt.exe under Wine -----------------------------------------------------
# Run inside scripts/windows.sh --session, after the Linux and Windows parts
# below unpacked both packages into $work.
windows_programs() {
    local pkg=$work/windows/$windows_name linux=$work/linux/$linux_name
    local run=$work/wine-run
    mkdir -p "$run"
    # From an empty folder, with nothing but Wine's own folders on PATH.
    zt_exe() { (cd "$run" && env -u WINEPATH wine "$pkg/zt.exe" "$@"); }
    # Standard output without the "\r" of Windows' line ends.
    zt_exe_to() {
        local out=$1
        shift
        zt_exe "$@" >"$out.raw"
        tr -d '\r' <"$out.raw" >"$out"
    }

    exe_version() {
        zt_exe_to "$work/version.txt" --version
        [ "$(cat "$work/version.txt")" = "zt $version" ] || {
            echo "says \"$(cat "$work/version.txt")\""
            return 1
        }
    }
    check "windows: zt.exe --version says $version" exe_version

    exe_list() {
        zt_exe_to "$work/list-windows.txt" list
        cat "$work/list-windows.txt"
        contains "$work/list-windows.txt" "Zenti Tintel" "version $version" \
            "$(winepath -w "$pkg/ZentiTintel.dll" | tr -d '\r')"
    }
    check "windows: zt.exe list finds the plugin beside it" exe_list

    # One frame of the built-in footage with a few settings: both draw with
    # llvmpipe, so the pictures agree but for rounding.
    exe_render_matches_linux() {
        local settings=(render --size 160x90 --time 1.3 --frames 1 --set Haze=0.8 --set "Hue Top=0.2"
            --set "Studio 3D=0.6" --set Shift=0.7 --set "Edge Smooth=0.3" --quiet)
        (cd "$run" && "$linux/bin/zt" "${settings[@]}" -o "$work/frame-linux.png")
        zt_exe "${settings[@]}" -o frame-windows.png
        local f
        for f in "$work/frame-linux.png" "$run/frame-windows.png"; do
            ffmpeg -v error -i "$f" -f rawvideo -pix_fmt rgba -y "$f.rgba"
        done
        python3 - "$work/frame-linux.png.rgba" "$run/frame-windows.png.rgba" <<'EOF'
import sys
linux, windows = (open(p, "rb").read() for p in sys.argv[1:3])
assert len(linux) == len(windows) == 160 * 90 * 4, (len(linux), len(windows))
largest = max(abs(a - b) for a, b in zip(linux, windows))
print(f"largest difference of a channel: {largest}/255")
assert largest <= 1
EOF
        rm "$run/frame-windows.png.rgba"
    }
    check "windows: zt.exe render draws what the Linux zt draws" exe_render_matches_linux

    # The stage rows of the Linux bench, each with its times from the DLL.
    stage_names() {
        awk '/^stages, ms per frame/ {inside = 1; getline; next}
             inside && NF == 0 {exit}
             inside {print $1}' "$1"
    }
    exe_bench_stages() {
        zt_exe_to "$work/bench-windows.txt" bench --size 64x36 --frames 1 --warmup 0
        cat "$work/bench-windows.txt"
        local expected found
        expected=$(stage_names "$work/bench-linux.txt")
        found=$(stage_names "$work/bench-windows.txt")
        [ -n "$expected" ] && [ "$found" = "$expected" ] || {
            echo "stage rows: \"$(echo $found)\", not \"$(echo $expected)\""
            return 1
        }
    }
    check "windows: zt.exe bench times each stage of the plugin" exe_bench_stages

    # The check a VJ is asked to run, against the references in the zip.
    exe_check() {
        zt_exe_to "$work/check-windows.txt" check --size 32x18 --frames 1 --warmup 0 --quiet --report report
        cat "$work/check-windows.txt"
        contains "$work/check-windows.txt" "system      Windows" "under Wine" "renderer    llvmpipe" \
            "every check holds" && [ -f "$run/report/check.txt" ]
    }
    check "windows: zt.exe check holds with the references in the zip" exe_check

    exe_without_ffmpeg() {
        local status=0
        zt_exe render --size 16x16 -o clips/clip.mov 2>"$work/ffmpeg-error.txt" || status=$?
        cat "$work/ffmpeg-error.txt"
        [ "$status" -eq 1 ] || {
            echo "exit status $status, not 1"
            return 1
        }
        contains "$work/ffmpeg-error.txt" "ffmpeg.org" "ffmpeg.exe and ffprobe.exe" "PATH" || return 1
        if grep -q apt-get "$work/ffmpeg-error.txt" || [ -e "$run/clips" ]; then
            echo "the Linux advice, or something written"
            return 1
        fi
    }
    check "windows: zt.exe asks for ffmpeg.exe on PATH for video, writing nothing" exe_without_ffmpeg

    # The manifest's UTF-8 code page: names beyond any single-byte one.
    exe_utf8_names() {
        local name
        name=$(printf '\u65e5\u672c/caf\u00e9.png')
        zt_exe render --size 32x18 --quiet -o "$name"
        [ -f "$run/$name" ] || {
            echo "wrote: $(cd "$run" && find . -type f)"
            return 1
        }
    }
    check "windows: zt.exe takes UTF-8 file names" exe_utf8_names

    # The host-level tests on the unpacked DLL, with ctest's own report.
    if "$root/scripts/windows.sh" --host-tests "$pkg/ZentiTintel.dll"; then
        record ok "windows: the host-level tests on the unpacked DLL"
    else
        record FAILED "windows: the host-level tests on the unpacked DLL"
    fi
}
if [ "$under_wine" -eq 1 ]; then
    windows_programs
    exit
fi

# --- Linux ----------------------------------------------------------------
name=$linux_name
mkdir "$work/linux"
tar -xzf "$linux_package" -C "$work/linux"
pkg=$work/linux/$name
check "linux: unpacks into $name/" only_folder "$work/linux" "$name"
# zt check's reference pictures: one per file the tree keeps.
references=$(cd "$root/packaging/references" && ls)
check "linux: holds the programs, the plugins, the references and the documents" same_files "$pkg" \
    README.txt CHANGES.txt LICENSE.txt THIRD_PARTY_NOTICES.txt bin/zt bin/zt-showcase \
    lib/zenti-tintel/ZentiTintel.so lib/zenti-tintel/zt_passthrough.so \
    $(sed 's|^|lib/zenti-tintel/references/|' <<<"$references")

# Run from the empty folder, with nothing of the trees on any search path.
in_package() { (cd "$work" && env -u LD_LIBRARY_PATH "$@"); }
no_build_paths() {
    local f dynamic
    for f in "$pkg"/bin/* "$pkg"/lib/zenti-tintel/*; do
        dynamic=$(readelf -d "$f")
        if grep -qE '\((RPATH|RUNPATH)\)' <<<"$dynamic"; then
            echo "$f has a library search path: $(grep -E 'RPATH|RUNPATH' <<<"$dynamic")"
            return 1
        fi
        if grep -qF "$root" "$f"; then
            echo "$f names the source or build tree $root"
            return 1
        fi
    done
}
check "linux: no file points into the source or build tree" no_build_paths
zt_version() { [ "$(in_package "$pkg/bin/zt" --version)" = "zt $version" ]; }
check "linux: zt --version says $version" zt_version
zt_list() {
    in_package "$pkg/bin/zt" list >"$work/list.txt"
    cat "$work/list.txt"
    contains "$work/list.txt" "Zenti Tintel" "version $version" "$pkg/lib/zenti-tintel/ZentiTintel.so"
}
check "linux: zt list finds the packaged plugin, version $version" zt_list
zt_render() {
    in_package "$pkg/bin/zt" render --size 64x36 --frames 3 --set Haze=1 --set Material=Sparks -o "$work/look.png"
    # An 8-bit RGBA PNG of the asked size.
    python3 - "$work/look.png" <<'EOF'
import struct, sys
data = open(sys.argv[1], "rb").read()
assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
width, height, depth, kind = struct.unpack(">IIBB", data[16:26])
assert (width, height, depth, kind) == (64, 36, 8, 6), (width, height, depth, kind)
EOF
}
check "linux: zt render with no --plugin writes the picture" zt_render
zt_bench() { in_package "$pkg/bin/zt" bench --size 32x18 --frames 1 --warmup 0 --quiet | tee "$work/bench-linux.txt"; }
check "linux: zt bench finds the packaged baseline" zt_bench
zt_check() { in_package "$pkg/bin/zt" check --size 32x18 --frames 1 --warmup 0 --quiet; }
check "linux: zt check holds with the packaged references" zt_check
readme_parameters() {  # README: every parameter zt list shows, by its display name, in its table
    local names
    names=$(awk '$1 ~ /^[0-9]+$/ {print $2}' "$work/list.txt")
    [ "$(wc -l <<<"$names")" -eq 21 ] || {
        echo "zt list shows $(wc -l <<<"$names") parameters, not 21: $names"
        return 1
    }
    local n
    for n in $names; do contains "$1" "  ${n//_/ } " || return 1; done
    contains "$1" "Zenti Tintel $version" "OpenGL 4.1" "Why don't I see particles" "Alpha (ZentAlpha)"
}
# What a README must not say: another platform's commands or files.
says_none_of() {  # FILE TEXT...
    local file=$1
    shift
    local text
    for text in "$@"; do
        if grep -qF -- "$text" "$file"; then
            echo "$file says \"$text\": $(grep -F -- "$text" "$file" | head -1)"
            return 1
        fi
    done
}
ours() {  # FOLDER: the licence and the changes
    cmp "$1/LICENSE.txt" "$root/LICENSE" && cmp "$1/CHANGES.txt" "$root/CHANGES" &&
        contains "$1/LICENSE.txt" "MIT License" && contains "$1/CHANGES.txt" "$version ("
}
check "linux: the README names every parameter" readme_parameters "$pkg/README.txt"
linux_readme() {
    contains "$pkg/README.txt" "Zenti Tintel $version for Linux" "sudo apt install libglew2.2 libpng16-16" &&
        says_none_of "$pkg/README.txt" zt.exe .dll "Extra Effects" '\'
}
check "linux: the README is for Linux, with its packages in one apt line" linux_readme
check "linux: the licence and the changes" ours "$pkg"
# What the READMEs tell a reader to type works, with the packaged zt, and a
# render asking for particles shows them.
check "linux: the README examples run and show what they say" \
    python3 "$root/scripts/readme_examples.py" "$pkg/bin/zt" "$root/README.md" "$pkg/README.txt"
check "linux: the notices cover what the files use" contains "$pkg/THIRD_PARTY_NOTICES.txt" \
    "Zenti Tintel $version" GLEW libpng stb CLI11 "JSON for Modern C++" "bin/zt:" "lib/zenti-tintel/ZentiTintel.so:"

# --- Windows --------------------------------------------------------------
name=$windows_name
mkdir "$work/windows"
unzip -q "$windows_package" -d "$work/windows"
pkg=$work/windows/$name
check "windows: unpacks into $name/" only_folder "$work/windows" "$name"
check "windows: holds the DLL, zt.exe, its baseline, the references and the documents" same_files "$pkg" \
    ZentiTintel.dll zt.exe zt_passthrough.dll README.txt CHANGES.txt LICENSE.txt THIRD_PARTY_NOTICES.txt \
    $(sed 's|^|references/|' <<<"$references")
check "windows: the README names every parameter" readme_parameters "$pkg/README.txt"
windows_readme() {
    contains "$pkg/README.txt" "Zenti Tintel $version for Windows" "Extra Effects" "rescan" "64-bit" "quarantine" \
        'Documents\ZentFX\perf.log' "To uninstall" "zt.exe check --report zt-report" &&
        says_none_of "$pkg/README.txt" bin/zt "apt " .so lib/zenti-tintel
}
check "windows: the README is for Windows, with its troubleshooting" windows_readme
check "windows: the licence and the changes" ours "$pkg"
check "windows: the notices cover what the files contain" contains "$pkg/THIRD_PARTY_NOTICES.txt" \
    "Zenti Tintel $version" "The OpenGL Extension Wrangler Library" "the PNG reference library" \
    "the zlib compression library" "stb_image" "the command-line parser of zt" "JSON for Modern C++" MinGW-w64 \
    "ZentiTintel.dll:" "zt.exe:" "zt_passthrough.dll:"
check "windows: the DLLs and zt.exe pass the export and import table check" \
    "$root/scripts/windows.sh" --check "$pkg/ZentiTintel.dll" "$pkg/zt_passthrough.dll" "$pkg/zt.exe"

# --- The notice check itself ----------------------------------------------
# Without a component's entry a build's notices must fail, naming what the
# entry covered: a Debian package, or a file of a source tree.
missing_notice_fails() {  # BUILD COMPONENT NAMED
    local components=$work/components.cfg
    rm -f "$work/notices.txt"
    python3 - "$root/packaging/components.cfg" "$components" "$2" <<'EOF'
import configparser, sys
parser = configparser.ConfigParser(interpolation=None)
parser.optionxform = str
parser.read(sys.argv[1])
assert parser.remove_section(sys.argv[3]), sys.argv[3]
with open(sys.argv[2], "w") as f:
    parser.write(f)
EOF
    if python3 "$root/packaging/notices.py" --manifest "$root/build/$1/shipped.txt" --components "$components" \
        --title test --out "$work/notices.txt" 2>"$work/error.txt"; then
        echo "the notices were written without the entry of $2"
        return 1
    fi
    cat "$work/error.txt"
    contains "$work/error.txt" "$3" && [ ! -e "$work/notices.txt" ]
}
check "notices: the Linux build without libpng's entry fails packaging" \
    missing_notice_fails release libpng "Debian package libpng"
check "notices: the Windows build without zlib's entry fails packaging" \
    missing_notice_fails windows zlib "Debian package libz-mingw-w64-dev"
check "notices: the Windows build without libpng's entry fails packaging" \
    missing_notice_fails windows libpng "/deps/libpng/png.c"

# --- Under Wine: one display and one prefix for zt.exe and the host tests -
"$root/scripts/windows.sh" --session "$0" --under-wine "$linux_package" "$windows_package" "$work" ||
    record FAILED "windows: the Wine session ran to its end"

passes=$(grep -c '^ok: ' "$work/results" || true)
failures=$(grep -c '^FAILED: ' "$work/results" || true)
if [ "$failures" -gt 0 ]; then sed -n 's/^FAILED: /failed: /p' "$work/results"; fi
echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
