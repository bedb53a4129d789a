#!/usr/bin/env bash
# A hostile guide: `lumovka-cli epg import` of an XMLTV guide of SIZE MiB
# (default 2048) that the sandbox generates while sending it, so nothing of
# that size is ever stored. Prints the import's outcome, its time and the
# importing process's peak memory, which must stay bounded whatever the size.
#
#   bench/huge-guide/run.sh [SIZE_MIB] [BUILD_DIR]
set -u
cd "$(dirname "$0")/../.."
mb=${1:-2048}
build=${2:-build}
nice -n 10 cmake --build "$build" -j2 --target lumovka-sandbox lumovka-cli >/dev/null || exit 1
work=$(mktemp -d)
trap 'kill $sandbox 2>/dev/null; wait $sandbox 2>/dev/null; rm -rf "$work"' EXIT
export HOME=$work XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache QT_QPA_PLATFORM=offscreen
"$build/sandbox/lumovka-sandbox" --env-file "$work/sandbox.env" --media-dir "$build/sandbox-media" >"$work/sandbox.log" 2>&1 &
sandbox=$!
for _ in $(seq 100); do [ -s "$work/sandbox.env" ] && break; sleep 0.2; done
base=$(grep -o 'http://127.0.0.1:[0-9]*' "$work/sandbox.env" | head -1)
[ -n "$base" ] || { echo "the sandbox did not start" >&2; cat "$work/sandbox.log" >&2; exit 1; }
printf '#EXTM3U\n#EXTINF:-1 tvg-id="huge.cz",Huge\nhttp://127.0.0.1/huge\n' >"$work/huge.m3u"
start=$(date +%s.%N)
nice -n 19 /usr/bin/time -f '%M %e' -o "$work/time" "$build/tools/lumovka-cli" epg import --db "$work/epg.db" \
  --m3u "$work/huge.m3u" --xmltv "$base/hostile/guide.xml?mb=$mb" >"$work/out.json" 2>"$work/err.log"
rc=$?
read -r peak seconds <"$work/time"
cat "$work/out.json"
echo "exit $rc; ${seconds} s; peak ${peak} KiB; guide database $(du -m "$work/epg.db" | cut -f1) MiB"
printf 'FIGURE\t%d MiB guide import time\t%s\ts\t-\t-\t<= 900 s deadline\t%s\n' "$mb" "$seconds" \
  "$(awk -v s="$seconds" 'BEGIN{print (s <= 900) ? "ok" : "ABOVE"}')"
printf 'FIGURE\t%d MiB guide import peak memory\t%d\tKiB\t-\t-\t< 65536 KiB\t%s\n' "$mb" "$peak" \
  "$([ "$peak" -lt 65536 ] && echo ok || echo ABOVE)"
