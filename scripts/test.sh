#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite.
# Tests need no display or services of the machine: they run with Qt's
# offscreen platform, a private virtual X display (for the few X11 checks),
# and a private session bus with an unlocked keyring.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$here/scripts/setup.sh"
"$here/scripts/build.sh"
build="${KORVANE_BUILD_DIR:-$here/build}"
# Every QML file against the built type descriptions (fails on a failed
# import, an unqualified name or an unknown property).
"$here/scripts/qmllint.sh"

export QT_QPA_PLATFORM=offscreen
export QTWEBENGINE_DISABLE_SANDBOX=1
work="$(mktemp -d)"
export XDG_RUNTIME_DIR="$work/runtime"; mkdir -p "$XDG_RUNTIME_DIR"; chmod 700 "$XDG_RUNTIME_DIR"
export HOME="$work/home"; mkdir -p "$HOME"
unset XDG_DATA_HOME XDG_CONFIG_HOME XDG_CACHE_HOME

# A private X display for tests that need a real X server.
xvfb_pid=""
if command -v Xvfb >/dev/null 2>&1; then
  for n in $(seq 90 140); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
      Xvfb ":$n" -nolisten tcp -noreset -screen 0 1600x1000x24 >/dev/null 2>&1 &
      xvfb_pid=$!
      export KORVANE_TEST_DISPLAY=":$n"
      break
    fi
  done
fi
cleanup() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

jobs="$(nproc 2>/dev/null || echo 2)"
dbus-run-session -- bash -c '
  printf "korvane-test-keyring" | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1 || true
  ctest --test-dir "$0" --output-on-failure -j "$1"
' "$build" "$jobs"
