#!/usr/bin/env bash
# Regenerates the pictures in docs/screenshots/ from real runs of `lumovka`
# against the sandbox's demo data: builds the app, the sandbox and the CLI,
# tours every screen and dialog on a 1920x1080 virtual screen and the screens
# that differ in the compact layout on a narrow one
# (tests/e2e/screenshots_tour.py), then shrinks the pictures and puts them in
# place. Needs no display: each tour has its own X server and D-Bus session.
#
#   scripts/screenshots.sh [wide|compact|all] [home film player ...]
#
# Names after the layout retake only those screens (see the tours in the
# script), e.g. `scripts/screenshots.sh wide player livetv`.
#
# A screen the tour could not reach keeps its old picture and is named at the
# end (exit status 1); its picture as it was then stays in the temporary
# folder printed.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
which=${1:-all}
[ $# -gt 0 ] && shift
case "$which" in wide|compact|all) ;; *) echo "usage: scripts/screenshots.sh [wide|compact|all]" >&2; exit 2 ;; esac

fail() { echo "screenshots.sh: $*" >&2; exit 1; }

bash scripts/setup.sh || exit 1
build=${LUMOVKA_BUILD_DIR:-$root/build}
if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null \
    || fail "configuring the build failed: run 'cmake -S . -B build -G Ninja' to see why"
fi
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" --target lumovka lumovka-sandbox lumovka-cli \
  || fail "the build failed (first error above)"

raw=$(mktemp -d "${TMPDIR:-/tmp}/lumovka-screenshots.XXXXXX")
status=0
LUMOVKA_SCREENSHOT_DIR="$raw" LUMOVKA_BUILD_DIR="$build" \
  /usr/bin/python3 tests/e2e/screenshots_tour.py "$which" "$@" || status=$?

# 1920x1080 becomes 1280x720; a palette of 256 colours keeps posters
# recognisable at a fifth of the size.
mkdir -p docs/screenshots
count=0
for picture in "$raw"/*.png; do
  [ -e "$picture" ] || continue
  name=$(basename "$picture")
  case "$name" in missed-*|failure*) continue ;; esac
  convert "$picture" -resize '1280x1280>' -dither FloydSteinberg -colors 256 -strip \
    -define png:compression-level=9 "PNG8:docs/screenshots/$name"
  count=$((count + 1))
done
echo "screenshots.sh: $count pictures in docs/screenshots/ ($(du -sh docs/screenshots | cut -f1) in all)"
if [ "$status" != 0 ]; then
  fail "some screens were not reached (named above; their pictures at that moment are in $raw)"
fi
rm -rf "$raw"
