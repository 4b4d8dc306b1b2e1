#!/usr/bin/env bash
# Checks every QML file with qmllint against the built modules' type
# descriptions. Fails on a failed import, an unqualified name or an unknown
# property; other kinds of finding are printed as information only.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KORVANE_BUILD_DIR:-$here/build}"
qmllint="$(command -v qmllint6 || true)"
[ -n "$qmllint" ] || qmllint=/usr/lib/qt6/bin/qmllint
[ -x "$qmllint" ] || { echo "qmllint: not found (qt6-declarative-dev-tools)" >&2; exit 1; }

cd "$here"
mapfile -t files < <(git ls-files '*.qml' 2>/dev/null || find . -name '*.qml' -not -path './build/*')
[ "${#files[@]}" -gt 0 ] || { echo "qmllint: no QML files"; exit 0; }

# The kinds that fail the check stay warnings; every other kind is information.
levels=()
for kind in alias compiler controls-sanity deferred-property-id deprecated inheritance-cycle \
            multiline-strings multiple-attached-objects plugin required signal type unused-imports with; do
  levels+=("--$kind" info)
done
levels+=(--import warning --unqualified warning --property warning)

out="$(mktemp)"
trap 'rm -f "$out"' EXIT
status=0
"$qmllint" -I "$build" "${levels[@]}" "${files[@]}" >"$out" 2>&1 || status=$?
warnings="$(grep -c '^Warning:' "$out" || true)"
if [ "$status" -ne 0 ] || [ "$warnings" -ne 0 ]; then
  grep -A3 '^Warning:' "$out" >&2 || cat "$out" >&2
  echo "qmllint: $warnings warning(s) of the kinds import, unqualified or unknown property" >&2
  exit 1
fi
echo "qmllint: ${#files[@]} QML files, no import, unqualified or unknown-property warnings"
