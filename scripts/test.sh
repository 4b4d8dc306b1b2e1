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
# Every process of the run carries this mark, so the clean-up finds what the
# tests started even when it left its process group (daemons do).
export KORVANE_TEST_RUN="$work"

# The tests' session buses (this one, and those the journeys and the keyring
# tests start) can activate only the services the tests use: the keyring, its
# prompter, the accessibility bus and dconf. Anything else a program asks for
# (the desktop portals, which mount a FUSE file system in the runtime folder)
# is not started at all.
bus="$work/bus"; mkdir -p "$bus/services"
for f in /usr/share/dbus-1/services/org.a11y.*.service /usr/share/dbus-1/services/org.freedesktop.secrets.service \
         /usr/share/dbus-1/services/org.gnome.keyring*.service /usr/share/dbus-1/services/ca.desrt.dconf.service; do
  if [ -f "$f" ]; then ln -s "$f" "$bus/services/"; fi
done
sed "s|<standard_session_servicedirs */>|<servicedir>$bus/services</servicedir>|" /usr/share/dbus-1/session.conf > "$bus/session.conf"
export KORVANE_TEST_BUS_CONFIG="$bus/session.conf"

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

# The processes of this run still alive, other than this script.
run_processes() {
  local d pid entry
  for d in /proc/[0-9]*; do
    pid="${d#/proc/}"
    [ "$pid" = "$$" ] || [ "$pid" = "$BASHPID" ] && continue
    local -a vars=()
    mapfile -d "" vars 2>/dev/null < "$d/environ" || continue
    for entry in "${vars[@]}"; do
      if [ "$entry" = "KORVANE_TEST_RUN=$work" ]; then echo "$pid"; break; fi
    done
  done
}

# Ends what the run started, unmounts what it mounted and removes its folder.
# What it cannot undo it names; it never changes the tests' exit status.
cleanup() {
  set +e
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null; fi
  local signal pid left target tries
  for signal in TERM KILL; do
    left="$(run_processes)"
    [ -z "$left" ] && break
    for pid in $left; do kill "-$signal" "$pid" 2>/dev/null; done
    for tries in $(seq 50); do [ -z "$(run_processes)" ] && break; sleep 0.1; done
  done
  left="$(run_processes)"
  if [ -n "$left" ]; then
    echo "test.sh: processes of the run still running:" >&2
    for pid in $left; do echo "  $pid $(tr '\0' ' ' < "/proc/$pid/cmdline" 2>/dev/null)" >&2; done
  fi
  # Deepest first, so a mount inside another goes before it.
  findmnt -rn -o TARGET 2>/dev/null | grep -F "$work" | sort -r | while read -r target; do
    fusermount3 -uz "$target" 2>/dev/null || fusermount -uz "$target" 2>/dev/null || umount -l "$target" 2>/dev/null \
      || echo "test.sh: could not unmount $target" >&2
  done
  if ! rm -rf "$work" 2>/dev/null; then
    echo "test.sh: could not remove all of $work; left:" >&2
    find "$work" -maxdepth 3 2>/dev/null | head -20 >&2
  fi
}
trap 'cleanup; exit 130' INT TERM

# Most tests spend their time waiting (for a window, a child, a server), so
# on a small machine twice as many run at once as there are cores; the
# journeys take at most two places between them.
cores="$(nproc 2>/dev/null || echo 2)"

# ctest starts first the tests that took longest in the build's earlier runs
# (its cost file); a fresh build has none, and a test of a minute or two
# started late ran on alone at the end. The suite's own record of its tests
# of two seconds or more (tests/durations.txt, in that file's format: name,
# runs, seconds) stands in until ctest writes its own. (To bring the record
# up to date: the lines of 2 s or more of that cost file after a whole run.)
costs="$build/Testing/Temporary/CTestCostData.txt"
if [ ! -f "$costs" ]; then
  mkdir -p "$(dirname "$costs")"
  cp "$here/tests/durations.txt" "$costs"
fi
jobs=$(( cores <= 4 ? cores * 2 : cores ))
status=0
dbus-run-session --config-file="$KORVANE_TEST_BUS_CONFIG" -- bash -c '
  printf "korvane-test-keyring" | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1 || true
  ctest --test-dir "$0" --output-on-failure -j "$1"
' "$build" "$jobs" || status=$?
trap - INT TERM
cleanup
exit "$status"
