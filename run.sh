#!/usr/bin/env bash
# Sets the machine up if needed, builds Lumovka, starts the local sandbox
# services and runs the app against them. Everything the demo writes stays
# under ./demo (profiles, settings, preferences, logs); secrets stay in
# memory, so the demo never touches a real installation or keychain.
#
# Every failure ends with one line starting "run.sh:" (or "setup:") that says
# what to do. LUMOVKA_SANDBOX_PORT fixes the sandbox's port (default: any
# free one).
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)

fail() { echo "run.sh: $*" >&2; exit 1; }

bash scripts/setup.sh || exit 1

# Where the window goes: the desktop's display, or else a virtual X server.
# Decided before the build, so a missing X server does not cost a build first.
virtual_x=0
if [ -n "${WAYLAND_DISPLAY:-}" ]; then
  :
elif [ -n "${DISPLAY:-}" ] && { ! command -v xdpyinfo >/dev/null || xdpyinfo >/dev/null 2>&1; }; then
  :
else
  if ! command -v xvfb-run >/dev/null || ! command -v Xvfb >/dev/null; then
    if [ -n "${DISPLAY:-}" ]; then
      fail "cannot open the display $DISPLAY and there is no virtual X server: run from a desktop session (or fix DISPLAY/xauth), or install one with 'sudo apt-get install xvfb xauth'"
    fi
    fail "no display (DISPLAY and WAYLAND_DISPLAY are unset) and no virtual X server: run from a desktop session, or install one with 'sudo apt-get install xvfb xauth'"
  fi
  [ -n "${DISPLAY:-}" ] && echo "The display $DISPLAY cannot be opened."
  virtual_x=1
fi

port=${LUMOVKA_SANDBOX_PORT:-0}
case "$port" in
  ''|*[!0-9]*) fail "LUMOVKA_SANDBOX_PORT='$port' is not a port number: set it to a free port (1024-65535) or unset it to use any free port" ;;
esac

mkdir -p build
if ! cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >build/configure.log 2>&1; then
  tail -n 30 build/configure.log >&2
  fail "configuring the build failed (messages above, all in build/configure.log): if build/ was made by another CMake or generator, remove it ('rm -rf build') and run ./run.sh again"
fi
if ! cmake --build build -j "$(nproc 2>/dev/null || echo 2)" --target lumovka lumovka-sandbox lumovka-cli; then
  fail "the build failed (first error above): fix it, or if the tree is unchanged try a clean build with 'rm -rf build && ./run.sh'"
fi

demo="$root/demo"
mkdir -p "$demo/home/Documents" "$demo/state" "$demo/config" "$demo/data" "$demo/cache" "$demo/tmp" "$demo/run" "$demo/media"
chmod 700 "$demo/run"
export HOME="$demo/home" XDG_CONFIG_HOME="$demo/config" XDG_DATA_HOME="$demo/data" \
       XDG_CACHE_HOME="$demo/cache" XDG_RUNTIME_DIR="$demo/run" XDG_STATE_HOME="$demo/state" TMPDIR="$demo/tmp"
unset APPDATA
export DBUS_SESSION_BUS_ADDRESS="disabled:"
export LUMOVKA_CONFIG_FILE="$demo/config/lumovka/config.json"

rm -f "$demo/sandbox.env"
build/sandbox/lumovka-sandbox --demo --port "$port" --env-file "$demo/sandbox.env" --media-dir "$demo/media" >"$demo/sandbox.log" 2>&1 &
sandbox=$!
trap 'kill $sandbox 2>/dev/null || true' EXIT
for _ in $(seq 1 600); do
  [ -s "$demo/sandbox.env" ] && break
  if ! kill -0 $sandbox 2>/dev/null; then
    if grep -q "cannot listen" "$demo/sandbox.log"; then
      fail "the sandbox cannot listen on 127.0.0.1:$port (the port is in use): stop the program holding it ('ss -ltnp sport = :$port' shows it), or pick another with LUMOVKA_SANDBOX_PORT=<port> (0 = any free port)"
    fi
    cat "$demo/sandbox.log" >&2
    fail "the sandbox stopped at start (log above, also in demo/sandbox.log): try a clean build with 'rm -rf build && ./run.sh'"
  fi
  sleep 0.1
done
[ -s "$demo/sandbox.env" ] || fail "the sandbox did not get ready within 60 s (log: demo/sandbox.log): the machine may be overloaded; run ./run.sh again"
set -a; . "$demo/sandbox.env"; set +a
# Part-watched demo titles for the continue-watching row: added to every
# profile as soon as one exists (the first one is made in the app).
build/tools/lumovka-cli demo-history --wait 1800 >"$demo/demo-history.log" 2>&1 &
seeder=$!
trap 'kill $sandbox $seeder 2>/dev/null || true' EXIT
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

echo "App log: $demo/state/lumovka/logs/lumovka.log"

# Live TV: every demo profile gets the sandbox's playlist and guide (the
# sandbox's address changes with each run, and its guide runs around the
# current time, so both are set and imported afresh). A profile created in
# this run gets them on the next one.
data_root="$XDG_DATA_HOME/lumovka"
[ -f "$HOME/Documents/lumovka_data/profiles.json" ] && data_root="$HOME/Documents/lumovka_data"
if [ -f "$data_root/profiles.json" ] && command -v python3 >/dev/null; then
  python3 - "$data_root" "$LUMOVKA_IPTV_BASE" <<'PY' | while IFS= read -r folder; do
import json, os, sys
root, base = sys.argv[1], sys.argv[2]
with open(os.path.join(root, "profiles.json"), encoding="utf-8") as f:
    profiles = json.load(f)
for p in profiles:
    name = p.get("traktUsername") or p.get("id")
    if not name or "/" in name or name.startswith("."):
        continue
    folder = os.path.join(root, name)
    os.makedirs(folder, mode=0o700, exist_ok=True)
    path = os.path.join(folder, "settings.json")
    settings = {}
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            settings = json.load(f)
    sources = [s for s in settings.get("live_tv_sources", [])
               if not (isinstance(s, dict) and str(s.get("id", "")).startswith("demo-"))]
    sources += [
        {"id": "demo-playlist", "name": "Sandbox IPTV", "url": base + "/playlist.m3u", "isLocal": False, "type": "m3u"},
        {"id": "demo-guide", "name": "Sandbox EPG", "url": base + "/guide.xml.gz", "isLocal": False, "type": "epg"},
    ]
    settings["live_tv_sources"] = sources
    with open(path, "w", encoding="utf-8") as f:
        json.dump(settings, f, ensure_ascii=False, indent=2)
    print(folder)
PY
    build/tools/lumovka-cli epg import --db "$folder/epg.db" --m3u "$LUMOVKA_IPTV_BASE/playlist.m3u" \
      --xmltv "$LUMOVKA_IPTV_BASE/guide.xml.gz" >/dev/null 2>&1 || echo "Live TV guide import failed for $folder" >&2
  done
fi

status=0
if [ "$virtual_x" = 0 ]; then
  build/src/app/lumovka "$@" || status=$?
else
  echo "No display found: running on a virtual X server (xvfb-run)."
  QSG_RHI_BACKEND=opengl xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" build/src/app/lumovka "$@" || status=$?
fi
# 130/143: closed with Ctrl+C or a signal to stop.
if [ "$status" != 0 ] && [ "$status" != 130 ] && [ "$status" != 143 ]; then
  fail "lumovka exited with status $status: see its log, $demo/state/lumovka/logs/lumovka.log"
fi
