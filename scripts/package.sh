#!/usr/bin/env bash
# Makes the packages people download, in dist/, and tests them as a user
# would use them:
#   ZentiTintel-<version>-windows-x64.zip      the DLL, zt.exe and its pass-through baseline
#                                               zt_passthrough.dll, README.txt, THIRD_PARTY_NOTICES.txt
#   ZentiTintel-<version>-linux-x86_64.tar.gz  the same documents, bin/zt, bin/zt-showcase
#                                               and lib/zenti-tintel/ (the plugin, the baseline,
#                                               zt check's reference pictures)
# Each unpacks into a folder of its own name. The contents are what
# `cmake --install` gives (stripped), so the notices are traced and checked
# on the way (packaging/notices.py). Builds on top of build/release and
# build/windows, building only what is missing.
#
#   scripts/package.sh            build, package, test both packages
#   scripts/package.sh --no-test  build and package
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=$(nproc)
test_packages=1
case "${1:-}" in
--no-test) test_packages=0 ;;
"") ;;
*)
    echo "usage: scripts/package.sh [--no-test]" >&2
    exit 2
    ;;
esac

scripts/install-deps.sh

# The Linux build: configured here only when nothing else has (its build
# type stays what scripts/test.sh or scripts/run.sh chose).
linux=$root/build/release
if [ ! -f "$linux/CMakeCache.txt" ]; then
    cmake -S . -B "$linux" -DCMAKE_BUILD_TYPE=Release
fi
cmake --build "$linux" -j"$jobs" --target ZentiTintel zt_passthrough zt zt-showcase
# The DLL, zt.exe and the Windows tests that check the packaged DLL.
scripts/windows.sh --build
windows=$root/build/windows

# The one version, as CMake's project() sets it.
cached_version() { sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$1/CMakeCache.txt"; }
version=$(cached_version "$linux")
[ -n "$version" ] && [ "$version" = "$(cached_version "$windows")" ] || {
    echo "package: the Linux and Windows builds disagree on the version (\"$version\", \"$(cached_version "$windows")\")" >&2
    exit 1
}
linux_name=ZentiTintel-$version-linux-x86_64
windows_name=ZentiTintel-$version-windows-x64

stage=$root/build/package
rm -rf "$stage"
mkdir -p "$stage" dist
cmake --install "$linux" --prefix "$stage/$linux_name" --strip
# zt check's reference pictures, made now by the plugin being packaged (the
# tests hold the tree's copy, which the install put there, to what the plugin
# draws: docs/check.md).
references=$stage/$linux_name/lib/zenti-tintel/references
rm -rf "$references"
"$stage/$linux_name/bin/zt" check --write-references "$references" --quiet
cmake --install "$windows" --prefix "$stage/$windows_name" --strip
# The same made by the packaged DLL, through the packaged zt.exe under Wine.
rm -rf "$stage/$windows_name/references"
"$root/scripts/windows.sh" --session wine "$stage/$windows_name/zt.exe" check \
    --write-references "$stage/$windows_name/references" --quiet

# Archives with fixed owners, order and times: the same build gives the same
# bytes.
epoch=$(git log -1 --format=%ct 2>/dev/null || echo 0)
tar -C "$stage" --sort=name --owner=0 --group=0 --numeric-owner --mtime="@$epoch" \
    -czf "dist/$linux_name.tar.gz.part" "$linux_name"
mv "dist/$linux_name.tar.gz.part" "dist/$linux_name.tar.gz"
python3 - "$stage" "$windows_name" "dist/$windows_name.zip" "$epoch" <<'EOF'
import os, sys, time, zipfile
stage, name, out, epoch = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
stamp = time.gmtime(max(epoch, 315532800))[:6]  # zip dates start in 1980
with zipfile.ZipFile(out + ".part", "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
    for folder, dirs, files in os.walk(os.path.join(stage, name)):
        dirs.sort()
        for f in sorted(files):
            path = os.path.join(folder, f)
            info = zipfile.ZipInfo(os.path.relpath(path, stage), stamp)
            info.external_attr = 0o644 << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            with open(path, "rb") as src:
                z.writestr(info, src.read())
os.replace(out + ".part", out)
EOF

echo "Packages:"
for f in "dist/$windows_name.zip" "dist/$linux_name.tar.gz"; do
    printf '  %s  %s bytes\n' "$f" "$(stat -c %s "$f")"
done
if [ "$test_packages" -eq 1 ]; then
    scripts/test-packages.sh "dist/$linux_name.tar.gz" "dist/$windows_name.zip"
fi
