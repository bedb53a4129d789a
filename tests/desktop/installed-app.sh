#!/usr/bin/env bash
# `cmake --install` into a staging folder: the desktop entry and AppStream
# metadata pass their validators, every icon size is there at its size, and
# the installed binary starts and draws its first screen from a folder far
# from the build tree (QML modules and resources are inside it).
#   installed-app.sh <build folder>
set -euo pipefail
build="$1"
stage="$TMPDIR/stage"
DESTDIR="$stage" cmake --install "$build" --prefix /usr >/dev/null
share="$stage/usr/share"

desktop-file-validate "$share/applications/cz.lumovka.Lumovka.desktop"
appstreamcli validate --no-net "$share/metainfo/cz.lumovka.Lumovka.metainfo.xml" >/dev/null
test -s "$share/icons/hicolor/scalable/apps/cz.lumovka.Lumovka.svg"
for size in 16 24 32 48 64 128 256 512; do
  png="$share/icons/hicolor/${size}x${size}/apps/cz.lumovka.Lumovka.png"
  actual=$(python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); print("%dx%d" % struct.unpack(">II", d[16:24]))' "$png")
  [ "$actual" = "${size}x${size}" ] || { echo "icon $png is $actual" >&2; exit 1; }
done
test -s "$share/doc/lumovka/copyright" && test -s "$share/doc/lumovka/changelog.gz"

# Start the installed program elsewhere, with nothing pointing at the build.
log="${XDG_STATE_HOME:?}/lumovka/logs/lumovka.log"
cd "$stage"
env -u QML_IMPORT_PATH -u QML2_IMPORT_PATH -u QT_PLUGIN_PATH -u LD_LIBRARY_PATH \
  "$stage/usr/bin/lumovka" >"$TMPDIR/app.out" 2>&1 &
app=$!
trap 'kill $app 2>/dev/null || true' EXIT
for _ in $(seq 1 600); do
  if grep -q "\[Main\] First frame rendered" "$log" 2>/dev/null && grep -q "\[Main\] First screen: " "$log"; then
    break
  fi
  kill -0 $app 2>/dev/null || { echo "the installed app stopped" >&2; cat "$TMPDIR/app.out" >&2; exit 1; }
  sleep 0.1
done
grep -q "\[Main\] First screen: welcome" "$log" || { echo "no first screen" >&2; cat "$TMPDIR/app.out" >&2; exit 1; }
if grep -Ei "is not installed|module .* not found|failed to load component|No such file" "$TMPDIR/app.out" "$log"; then
  echo "the installed app misses something" >&2
  exit 1
fi
"$stage/usr/bin/lumovka-cli" help >/dev/null
echo "installed-app: OK"
