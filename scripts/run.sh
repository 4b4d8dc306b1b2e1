#!/usr/bin/env bash
# Installs what is missing, builds, and starts Korvane.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$here/scripts/setup.sh"
"$here/scripts/build.sh"
exec "${KORVANE_BUILD_DIR:-$here/build}/bin/Korvane" "$@"
