#!/usr/bin/env bash
# Builds the Debian package from a build folder and checks it: the desktop
# entry and AppStream validators on the installed files, and lintian on the
# package (no errors allowed; warnings are printed).
#   scripts/check-package.sh [build-folder]      (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"

cmake --build "$build" --target lumovka lumovka-cli lumovka-icons lumovka-changelog
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
DESTDIR="$stage" cmake --install "$build" --prefix /usr >/dev/null
desktop-file-validate "$stage/usr/share/applications/cz.lumovka.Lumovka.desktop"
appstreamcli validate --no-net "$stage/usr/share/metainfo/cz.lumovka.Lumovka.metainfo.xml"

(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls -t "$build"/lumovka_*.deb | head -n 1)
echo "package: $deb"
dpkg-deb --field "$deb" Package Version Architecture Maintainer Depends Recommends
# Errors fail the check; warnings and notes are shown.
lintian --fail-on error --tag-display-limit 0 "$deb"
echo "check-package: OK"
