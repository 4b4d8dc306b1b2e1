#!/usr/bin/env bash
# Builds what Korvane installs and makes its Debian package, build/korvane_<version>_amd64.deb
# (cpack over the install rules; prefix /usr), then checks it with lintian.
# Install it with: sudo apt install ./build/korvane_*.deb
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KORVANE_BUILD_DIR:-$here/build}"
jobs="${KORVANE_BUILD_JOBS:-$(nproc 2>/dev/null || echo 2)}"
"$here/scripts/setup.sh" --package
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
# Only what the package holds (not the tests).
cmake --build "$build" -j "$jobs" --target korvane_installed
(cd "$build" && cpack -G DEB -C RelWithDebInfo)
deb="$(ls -t "$build"/korvane_*_amd64.deb | head -n 1)"
echo "package: $deb"
# Errors fail the script; warnings are printed.
lintian --fail-on error "$deb"
