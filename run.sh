#!/usr/bin/env bash
# Sets the machine up if needed, builds Lumovka, starts the local sandbox
# services and runs the app against them. Everything the demo writes stays
# under ./demo (profiles, settings, preferences, logs); secrets stay in
# memory, so the demo never touches a real installation or keychain.
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)

bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc 2>/dev/null || echo 2)" --target lumovka lumovka-sandbox lumovka-cli

demo="$root/demo"
mkdir -p "$demo/home/Documents" "$demo/config" "$demo/data" "$demo/cache" "$demo/tmp" "$demo/run" "$demo/media"
chmod 700 "$demo/run"
export HOME="$demo/home" XDG_CONFIG_HOME="$demo/config" XDG_DATA_HOME="$demo/data" \
       XDG_CACHE_HOME="$demo/cache" XDG_RUNTIME_DIR="$demo/run" TMPDIR="$demo/tmp"
unset APPDATA
export DBUS_SESSION_BUS_ADDRESS="disabled:"
export LUMOVKA_CONFIG_FILE="$demo/config/lumovka/config.json"

rm -f "$demo/sandbox.env"
build/sandbox/lumovka-sandbox --demo --env-file "$demo/sandbox.env" --media-dir "$demo/media" >"$demo/sandbox.log" 2>&1 &
sandbox=$!
trap 'kill $sandbox 2>/dev/null || true' EXIT
for _ in $(seq 1 600); do
  [ -s "$demo/sandbox.env" ] && break
  kill -0 $sandbox 2>/dev/null || { cat "$demo/sandbox.log" >&2; exit 1; }
  sleep 0.1
done
set -a; . "$demo/sandbox.env"; set +a
echo "Sandbox: $LUMOVKA_SANDBOX_BASE (log: demo/sandbox.log)"

# The demo signs in to the sandbox's Webshare as "demo" / "demo". Secrets of
# the demo live in memory only, so the password is handed over on every
# start through the preference store, from which the app moves it into its
# credential store on first use. A user name chosen in the settings stays.
python3 - "$demo/config/lumovka/preferences.json" <<'PY'
import json, os, sys
path = sys.argv[1]
try:
    with open(path) as f:
        root = json.load(f)
except (OSError, ValueError):
    root = {"version": 1, "entries": {}}
entries = root.setdefault("entries", {})
user = entries.get("webshare_user", {}).get("value", "")
if user in ("", "demo"):
    entries["webshare_user"] = {"type": "string", "value": "demo"}
    entries["webshare_pass"] = {"type": "string", "value": "demo"}
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        json.dump(root, f)
PY
echo "App log: $demo/tmp/Lumovka/logs/lumovka.log"

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  build/src/app/lumovka "$@"
else
  echo "No display found: running on a virtual X server (xvfb-run)."
  QSG_RHI_BACKEND=opengl xvfb-run -a -s "-screen 0 1920x1080x24" build/src/app/lumovka "$@"
fi
