#!/usr/bin/env bash
# The real application, idle at the dashboard: a returning user starts it,
# picks the profile (Enter) and leaves it for 60 s; prints the resident
# memory then. Runs inside tests/harness/run-test.sh --sandbox --xvfb (a
# fresh home, the sandbox's addresses, an X server).
#
#   bench/home/idle.sh BUILD_DIR/src/app/lumovka [SECONDS]
set -uo pipefail
app=$1
seconds=${2:-60}
mkdir -p "$XDG_CONFIG_HOME/lumovka" "$XDG_DATA_HOME/lumovka"
echo '{"entries": {"welcome_verified": {"type": "bool", "value": true}}}' > "$XDG_CONFIG_HOME/lumovka/preferences.json"
echo '[{"id":"1","name":"Divák","createdAt":"2026-01-01T10:00:00","traktUsername":"divak"}]' \
  > "$XDG_DATA_HOME/lumovka/profiles.json"
log="${XDG_STATE_HOME:-$HOME/.local/state}/lumovka/logs/lumovka.log"
"$app" >/dev/null 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null; wait $pid 2>/dev/null' EXIT
wait_log() { # text timeout-seconds
  for _ in $(seq 1 $(($2 * 10))); do grep -q "$1" "$log" 2>/dev/null && return 0; sleep 0.1; done
  return 1
}
wait_log "First screen ready" 60 || { echo "idle at home: the profile selection did not show" >&2; exit 1; }
for key in Return "Right Return" "Tab Return"; do
  xdotool search --sync --onlyvisible --name Lumovka windowactivate --sync >/dev/null 2>&1 || true
  xdotool key $key
  wait_log "Switching to profile" 5 && break
done
wait_log "Switching to profile" 1 || { echo "idle at home: the profile could not be chosen" >&2; exit 1; }
sleep "$seconds"
kib=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status")
peak=$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status")
mib=$((kib / 1024))
echo "idle at the dashboard for $seconds s: resident $mib MiB (peak so far $((peak / 1024)) MiB)"
printf 'FIGURE\tresident memory idle at the dashboard after %s s\t%s\tMiB\t-\t-\t<= 150 MiB\t%s\n' \
  "$seconds" "$mib" "$([ "$mib" -le 150 ] && echo ok || echo ABOVE)"
