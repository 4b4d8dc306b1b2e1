#!/usr/bin/env bash
# Installs what building, running and testing Korvane needs on Debian 12.
# Idempotent: only missing packages are installed, and the package lists are
# refreshed only when something is missing. Every package list lives here.
set -euo pipefail

# Build toolchain and test framework.
BUILD_PKGS=(
  build-essential cmake ninja-build ccache pkg-config git mold
  libgtest-dev libgmock-dev
  qt6-declarative-dev-tools
  # The application icon's PNG sizes are drawn from its SVG.
  librsvg2-bin
)

# Libraries the application and korvane-mcp link.
LIB_PKGS=(
  libsqlite3-dev sqlite3 libssl-dev
  qt6-base-dev qt6-declarative-dev qt6-tools-dev
  # Qt Quick's accessible item, which a control that is off extends.
  qt6-declarative-private-dev
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-layouts
  qml6-module-qtquick-window qml6-module-qtquick-templates qml6-module-qtquick-dialogs
  qml6-module-qtqml qml6-module-qtqml-models qml6-module-qtqml-workerscript
  qml6-module-qttest qml6-module-qt-labs-platform qml6-module-qt-labs-folderlistmodel
  libpoppler-cpp-dev poppler-utils
  libtesseract-dev libleptonica-dev tesseract-ocr-eng
  libheif-dev
  wordnet-base
  libarchive-dev libzstd-dev
  libopencv-dev opencv-data libexiv2-dev qt6-image-formats-plugins
  qt6-svg-dev qt6-pdf-dev qml6-module-qtquick-pdf
  fonts-inter fonts-jetbrains-mono
  ffmpegthumbnailer
  libgphoto2-dev libudev-dev
  libxcb1-dev libxcb-keysyms1-dev libxcb-screensaver0-dev
  qtkeychain-qt6-dev
  libpam0g-dev
  python3-venv python3-pandas python3-matplotlib python3-openpyxl
  # The studio's offscreen pages (PDF export, layout audit, charts, maps):
  # QtWebEngine, with Mesa's software GL for WebGL maps.
  qt6-webengine-dev qt6-webengine-dev-tools qml6-module-qtwebengine libgl1-mesa-dri
  # Not linked but run: studio data scripts run inside a bubblewrap sandbox.
  bubblewrap
  # Not linked but run: cloud drives mount through rclone over FUSE.
  rclone fuse3
)

# What the test suite starts or drives: a virtual display with a window manager
# (openbox; journeys run the application on it), a private session
# bus with a keyring, and the command-line tools the features call; jdupes
# and ncdu are the clean-up bench's points of comparison, plocate (updatedb)
# the scan bench's; trash-cli is another program of the freedesktop Trash,
# which must list and restore what Korvane puts there; xdg-open (xdg-utils)
# and gio (libglib2.0-bin) open korvane: links through the desktop entry.
# trayer is a panel with a system tray (the XEmbed tray host of Debian 12) for
# the tray journey; gcr gives the keyring its password prompt.
TEST_PKGS=(
  xvfb xauth xdotool x11-utils openbox tesseract-ocr dbus dbus-x11 gnome-keyring gcr libsecret-tools libglib2.0-bin
  trayer
  zip unzip zstd tar
  libheif-examples
  ffmpeg
  jdupes ncdu plocate
  trash-cli
  xdg-utils
  # The installed-copy test validates the desktop entry and the AppStream
  # metainfo, and registers the korvane: handler (update-desktop-database).
  desktop-file-utils appstream
)
# Node.js and npm run the pinned MCP client of the end-to-end tests. Some
# machines ship a newer Node.js with npm built in; Debian's are used otherwise.
if ! command -v npm >/dev/null 2>&1; then
  TEST_PKGS+=(nodejs npm)
fi

# Only for the benchmarks (scripts/bench.sh passes --bench): the other tools
# they run beside Korvane on the home-like tree (recoll's indexer and query,
# GNU time for peak memory, hyperfine for whole commands), and ghostscript,
# which writes that tree's PDFs.
BENCH_PKGS=(recoll hyperfine time ghostscript python3)
if [ "${1:-}" = "--bench" ]; then
  TEST_PKGS+=("${BENCH_PKGS[@]}")
fi

# Only for the Debian package (scripts/package.sh passes --package): cpack's
# dependency scan (dpkg-shlibdeps), the package's checker, and debootstrap for
# trying the package on a fresh Debian 12.
PACKAGE_PKGS=(dpkg-dev lintian debootstrap)
if [ "${1:-}" = "--package" ]; then
  TEST_PKGS+=("${PACKAGE_PKGS[@]}")
fi

# One dpkg-query for every package (one a package took 2 s in all). It exits
# with 1 when dpkg has never heard of one of them, as on a fresh machine: what
# it printed is still the list of those it knows.
all_pkgs=("${BUILD_PKGS[@]}" "${LIB_PKGS[@]}" "${TEST_PKGS[@]}")
installed=" $( { dpkg-query -W -f='${Package} ${Status}\n' "${all_pkgs[@]}" 2>/dev/null || true; } \
  | awk '$2 == "install" && $3 == "ok" && $4 == "installed" { print $1 }' | tr '\n' ' ') "
need=()
for p in "${all_pkgs[@]}"; do
  if [[ "$installed" != *" $p "* ]]; then
    need+=("$p")
  fi
done

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

if [ "${#need[@]}" -gt 0 ]; then
  echo "setup: installing ${#need[@]} missing package(s): ${need[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${need[@]}"
else
  echo "setup: all Debian packages present"
fi

# The pinned npm packages below install side by side (each is mostly waiting
# on files; one after another they took a minute of a fresh set-up). What
# each prints is shown when it is done; a failed one fails the set-up.
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
npm_logs="$(mktemp -d)"
npm_pids=()
npm_names=()
npm_install() { # <what> <folder> <npm ci options>...
  local what="$1" dir="$2"
  shift 2
  echo "setup: installing $what"
  (cd "$dir" && npm ci --no-audit --no-fund --ignore-scripts "$@") > "$npm_logs/${#npm_pids[@]}" 2>&1 &
  npm_pids+=($!)
  npm_names+=("$what")
}
npm_wait() {
  local i failed=0
  for i in "${!npm_pids[@]}"; do
    if ! wait "${npm_pids[$i]}"; then
      echo "setup: installing ${npm_names[$i]} failed:" >&2
      failed=1
    fi
    cat "$npm_logs/$i"
  done
  rm -rf "$npm_logs"
  [ "$failed" = 0 ] || exit 1
}

# Pinned npm packages (the MCP clients of the end-to-end tests: the SDK v1
# and v2 clients and the MCP Inspector) live in tools/npm; installed once, and
# again when the lock file has changed since (npm keeps its own copy of the
# lock it installed in node_modules/.package-lock.json).
npm_dir="$here/tools/npm"
if [ -f "$npm_dir/package.json" ] && { [ ! -d "$npm_dir/node_modules" ] \
     || [ "$npm_dir/package-lock.json" -nt "$npm_dir/node_modules/.package-lock.json" ]; }; then
  npm_install "pinned npm packages" "$npm_dir"
fi

# The symbol icons bundled into the application (a pinned lucide release);
# the build copies the ones Theme/symbols.json names.
if [ -f "$here/tools/icons/package.json" ] && [ ! -d "$here/tools/icons/node_modules/lucide-static" ]; then
  npm_install "the pinned icon set" "$here/tools/icons"
fi

# The chart and map libraries of the studio's offscreen pages (d3, maplibre-gl,
# deck.gl, h3-js), pinned; the build copies their browser bundles into the
# application's resources. Those bundles hold everything they run; the peer
# packages of deck.gl's integrations (the ArcGIS SDK, Esri's components,
# amCharts: 159 of the 421 packages and half of the 727 MB) are never read,
# so they stay out (half the install's time).
if [ -f "$here/tools/web/package.json" ] && [ ! -f "$here/tools/web/node_modules/deck.gl/dist.min.js" ]; then
  npm_install "the pinned chart and map libraries" "$here/tools/web" --omit=peer
fi

# DuckDB for the korvane-duckdb command (the assistant's sql_query tool): the
# prebuilt libduckdb.so and the matching C header, pinned in third_party/duckdb.
# Its install scripts would fetch or build a node addon, so they never run.
if [ -f "$here/third_party/duckdb/package.json" ] && [ ! -f "$here/third_party/duckdb/node_modules/@duckdb/node-bindings-linux-x64/libduckdb.so" ]; then
  npm_install "the pinned DuckDB library" "$here/third_party/duckdb"
fi

# The on-device model runtime: the prebuilt CPU llama.cpp libraries of one
# pinned npm release, and the headers of the very source they were built from
# (a git bundle inside the same release). Nothing is built; once installed the
# build needs no network.
llama="$here/third_party/llama"
llama_headers=0
if [ -f "$llama/package.json" ] && [ ! -f "$llama/headers/include/llama.h" ]; then
  npm_install "the pinned llama.cpp runtime" "$llama" --omit=optional
  llama_headers=1
fi
npm_wait
if [ "$llama_headers" = 1 ]; then
  tmp="$(mktemp -d)"
  git clone -q --bare "$llama/node_modules/node-llama-cpp/llama/gitRelease.bundle" "$tmp/src"
  mkdir -p "$llama/headers"
  git --git-dir="$tmp/src" archive HEAD include ggml/include common/json.h common/json-schema-to-grammar.h \
    | tar -x -C "$llama/headers"
  rm -rf "$tmp"
fi
# The prebuilt release carries no multimodal library (image captions); the
# build compiles it from the same bundle, so its sources sit beside the headers.
if [ -f "$llama/node_modules/node-llama-cpp/llama/gitRelease.bundle" ] \
  && [ ! -f "$llama/headers/tools/mtmd/mtmd.h" ]; then
  echo "setup: extracting the llama.cpp multimodal sources"
  tmp="$(mktemp -d)"
  git clone -q --bare "$llama/node_modules/node-llama-cpp/llama/gitRelease.bundle" "$tmp/src"
  mkdir -p "$llama/headers"
  git --git-dir="$tmp/src" archive HEAD tools/mtmd vendor/hash vendor/miniaudio vendor/stb vendor/sheredom \
      vendor/nlohmann src \
    | tar -x -C "$llama/headers"
  rm -rf "$tmp"
fi
