#!/usr/bin/env bash
# Checks every QML file with qmllint against the built modules' type
# descriptions. Fails on a failed import, an unqualified name, an unknown
# property, or a member that one of our own types does not have (a misspelt
# or removed member reached through a typed handle); other kinds of finding
# are printed as information only.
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
ours="$(mktemp)"
trap 'rm -f "$out" "$ours"' EXIT
status=0
"$qmllint" -I "$build" "${levels[@]}" "${files[@]}" >"$out" 2>&1 || status=$?
warnings="$(grep -c '^Warning:' "$out" || true)"
# Qt 6.4 files "not found on type" under the type kind, which also holds many
# findings about Qt's own types and JavaScript built-ins; only those about
# the types our modules declare fail.
find "$build/Korvane" -name '*.qmltypes' -exec grep -h '^        name: "' {} + 2>/dev/null |
  sed -n 's/^        name: "\([^"]*\)".*/\1/p' | sort -u >"$ours"
missing="$(grep -E '^Info: .*Property "[^"]+" not found on type "[^"]+"' "$out" |
  sed -E 's/.*not found on type "([^"]+)".*/\1/' | grep -cxF -f "$ours" || true)"
if [ "$status" -ne 0 ] || [ "$warnings" -ne 0 ] || [ "$missing" -ne 0 ]; then
  grep -A3 '^Warning:' "$out" >&2 || true
  grep -E -A3 '^Info: .*Property "[^"]+" not found on type "('"$(paste -sd'|' "$ours")"')"' "$out" >&2 || true
  [ "$warnings" -ne 0 ] || [ "$missing" -ne 0 ] || cat "$out" >&2
  echo "qmllint: $warnings warning(s) of the kinds import, unqualified or unknown property; $missing member(s) our types do not have" >&2
  exit 1
fi
echo "qmllint: ${#files[@]} QML files, no import, unqualified or unknown-property warnings, no member our types lack"
