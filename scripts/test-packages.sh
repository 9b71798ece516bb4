#!/usr/bin/env bash
# Tests the packages as a user would use them, each unpacked into an empty
# temporary folder away from the source and build trees:
#   Linux:   its zt finds its plugin with no option (version, list, render,
#            bench against the shipped baseline, check against the shipped
#            references), nothing points back into the build, the README
#            names every parameter.
#   Windows: the unpacked DLL passes the export and import table check and
#            the host-level tests under Wine (scripts/windows.sh --test).
#   Both:    the notices name what the files contain, and the notice check
#            fails when a component's entry is missing.
#
#   scripts/test-packages.sh LINUX.tar.gz WINDOWS.zip
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
linux_package=$(realpath "$1")
windows_package=$(realpath "$2")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
passes=0
check() {  # NAME COMMAND...: one test
    local name=$1
    shift
    if "$@" >"$work/out.txt" 2>&1; then
        passes=$((passes + 1))
        echo "ok: $name"
    else
        failures=$((failures + 1))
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

# --- Linux ----------------------------------------------------------------
name=$(basename "$linux_package" .tar.gz)
version=${name#ZentiTintel-}
version=${version%-linux-x86_64}
mkdir "$work/linux"
tar -xzf "$linux_package" -C "$work/linux"
pkg=$work/linux/$name
check "linux: unpacks into $name/" only_folder "$work/linux" "$name"
# zt check's reference pictures: one per file the tree keeps.
references=$(cd "$root/packaging/references" && ls)
check "linux: holds the programs, the plugins, the references and the documents" same_files "$pkg" \
    README.txt THIRD_PARTY_NOTICES.txt bin/zt bin/zt-showcase \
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
zt_bench() { in_package "$pkg/bin/zt" bench --size 32x18 --frames 1 --warmup 0 --quiet; }
check "linux: zt bench finds the packaged baseline" zt_bench
zt_check() { in_package "$pkg/bin/zt" check --size 32x18 --frames 1 --warmup 0 --quiet; }
check "linux: zt check holds with the packaged references" zt_check
readme_parameters() {
    # Every parameter zt list shows, by its display name, in the README's table.
    local names
    names=$(awk '$1 ~ /^[0-9]+$/ {print $2}' "$work/list.txt")
    [ "$(wc -l <<<"$names")" -eq 21 ] || {
        echo "zt list shows $(wc -l <<<"$names") parameters, not 21: $names"
        return 1
    }
    local n
    for n in $names; do contains "$pkg/README.txt" "  ${n//_/ } " || return 1; done
    contains "$pkg/README.txt" "Zenti Tintel $version" "OpenGL 4.1" "Extra Effects"
}
check "linux: the README names every parameter" readme_parameters
check "linux: the notices cover what the files use" contains "$pkg/THIRD_PARTY_NOTICES.txt" \
    "Zenti Tintel $version" GLEW libpng stb CLI11 "JSON for Modern C++" "bin/zt:" "lib/zenti-tintel/ZentiTintel.so:"

# --- Windows --------------------------------------------------------------
name=$(basename "$windows_package" .zip)
mkdir "$work/windows"
unzip -q "$windows_package" -d "$work/windows"
pkg=$work/windows/$name
check "windows: unpacks into $name/" only_folder "$work/windows" "$name"
check "windows: holds the DLL and the documents" same_files "$pkg" \
    ZentiTintel.dll README.txt THIRD_PARTY_NOTICES.txt
check "windows: the README is the Linux package's" cmp "$pkg/README.txt" "$work/linux/$(basename "$linux_package" .tar.gz)/README.txt"
check "windows: the notices cover what the DLL contains" contains "$pkg/THIRD_PARTY_NOTICES.txt" \
    "Zenti Tintel $version" GLEW "The OpenGL Extension Wrangler Library" MinGW-w64 "ZentiTintel.dll:"

# --- The notice check itself ----------------------------------------------
# Without libpng's entry the Linux build's notices must fail, naming it.
missing_notice_fails() {
    local components=$work/components.cfg
    python3 - "$root/packaging/components.cfg" "$components" <<'EOF'
import configparser, sys
parser = configparser.ConfigParser(interpolation=None)
parser.optionxform = str
parser.read(sys.argv[1])
parser.remove_section("libpng")
with open(sys.argv[2], "w") as f:
    parser.write(f)
EOF
    if python3 "$root/packaging/notices.py" --manifest "$root/build/release/shipped.txt" --components "$components" \
        --title test --out "$work/notices.txt" 2>"$work/error.txt"; then
        echo "the notices were written without libpng's entry"
        return 1
    fi
    cat "$work/error.txt"
    contains "$work/error.txt" "Debian package libpng" && [ ! -e "$work/notices.txt" ]
}
check "notices: a component without an entry fails packaging" missing_notice_fails

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]

# The Wine tests last: they print ctest's own summary.
"$root/scripts/windows.sh" --test "$pkg/ZentiTintel.dll"
