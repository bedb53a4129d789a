#!/usr/bin/env bash
# Start-up time of `lumovka` from process start to the first rendered frame,
# and the peak memory at that point, over several runs on a virtual X server.
#
#   bench/startup/startup.sh [BUILD_DIR] [RUNS]
#
# The app logs "[Main] First frame rendered (peak memory N KiB)" with a
# microsecond timestamp; the launch instant is taken just before exec.
set -euo pipefail
build=${1:-build}
runs=${2:-5}
app="$build/src/app/lumovka"
[ -x "$app" ] || { echo "no $app: build first" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
times=() mems=()
for i in $(seq 1 "$runs"); do
  root="$work/run$i"
  mkdir -p "$root/home/Documents" "$root/run" "$root/tmp"
  chmod 700 "$root/run"
  log="$root/tmp/Lumovka/logs/lumovka.log"
  env -i PATH="$PATH" HOME="$root/home" XDG_CONFIG_HOME="$root/config" XDG_DATA_HOME="$root/data" \
      XDG_RUNTIME_DIR="$root/run" TMPDIR="$root/tmp" DBUS_SESSION_BUS_ADDRESS=disabled: QSG_RHI_BACKEND=opengl \
      xvfb-run -a -s "-screen 0 1920x1080x24" bash -c '
        start=$(date +%s%N); echo "$start" > "'"$root"'/start"
        exec "'"$app"'"' >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 1 300); do
    grep -q "First frame rendered" "$log" 2>/dev/null && break
    sleep 0.1
  done
  line=$(grep "First frame rendered" "$log" || true)
  kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true
  pkill -f "$app" 2>/dev/null || true
  [ -n "$line" ] || { echo "run $i: no first frame" >&2; continue; }
  stamp=$(echo "$line" | sed -E 's/^\[([^]]+)\].*/\1/')
  secs=$(date -d "${stamp:0:19}" +%s)
  frac=${stamp:20}
  frac=$(printf '%-9s' "$frac" | tr ' ' 0)
  frame_ns=$((secs * 1000000000 + 10#$frac))
  start_ns=$(cat "$root/start")
  ms=$(( (frame_ns - start_ns) / 1000000 ))
  kib=$(echo "$line" | sed -E 's/.*peak memory ([0-9]+) KiB.*/\1/')
  times+=("$ms") mems+=("$kib")
  echo "run $i: first frame after ${ms} ms, peak memory $((kib / 1024)) MiB"
done
[ ${#times[@]} -gt 0 ] || exit 1
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
echo "median start-up to first frame: $(median "${times[@]}") ms over ${#times[@]} runs"
echo "median peak memory at first frame: $(( $(median "${mems[@]}") / 1024 )) MiB"
