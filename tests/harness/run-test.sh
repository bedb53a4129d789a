#!/usr/bin/env bash
# Runs one test program in an isolated environment. See cmake/LumovkaTesting.cmake.
set -uo pipefail

want_sandbox=0 want_xvfb=0 want_keyring=0
while [ $# -gt 0 ]; do
  case "$1" in
    --sandbox) want_sandbox=1 ;;
    --xvfb) want_xvfb=1 ;;
    --keyring) want_keyring=1 ;;
    --) shift; break ;;
    *) echo "run-test: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done

root=$(mktemp -d "${TMPDIR:-/tmp}/lumovka-test.XXXXXX")
export LUMOVKA_TEST_ROOT="$root"
mkdir -p "$root/home/Documents" "$root/config" "$root/data" "$root/cache" "$root/run" "$root/tmp" "$root/state"
chmod 700 "$root/run"
export HOME="$root/home" XDG_CONFIG_HOME="$root/config" XDG_DATA_HOME="$root/data" \
       XDG_CACHE_HOME="$root/cache" XDG_RUNTIME_DIR="$root/run" XDG_STATE_HOME="$root/state" \
       TMPDIR="$root/tmp" LANG="${LANG:-C.UTF-8}"
unset APPDATA
# Never talk to a real service from a test.
export LUMOVKA_TMDB_API_BASE="http://127.0.0.1:9/tmdb/3" LUMOVKA_TMDB_IMAGE_BASE="http://127.0.0.1:9/t/p/" \
       LUMOVKA_WEBSHARE_API_BASE="http://127.0.0.1:9/api/" LUMOVKA_PREHRAJTO_BASE="http://127.0.0.1:9" \
       LUMOVKA_TRAKT_API_BASE="http://127.0.0.1:9" LUMOVKA_TRAKT_ACTIVATION_URL="http://127.0.0.1:9/activate" \
       LUMOVKA_TRAILER_EMBED_BASE="http://127.0.0.1:9/embed/"

sandbox_pid=""
cleanup() {
  if [ -n "$sandbox_pid" ]; then kill "$sandbox_pid" 2>/dev/null; wait "$sandbox_pid" 2>/dev/null; fi
  if [ -z "${LUMOVKA_KEEP_TEST_ROOT:-}" ]; then rm -rf "$root"; fi
}
trap cleanup EXIT

if [ "$want_sandbox" = 1 ]; then
  info="$root/sandbox.env"
  media="${LUMOVKA_BUILD_DIR:-$root}/sandbox-media"
  "${LUMOVKA_SANDBOX_BIN:?}" --env-file "$info" --media-dir "$media" >"$root/sandbox.log" 2>&1 &
  sandbox_pid=$!
  for _ in $(seq 1 600); do
    [ -s "$info" ] && break
    if ! kill -0 "$sandbox_pid" 2>/dev/null; then echo "run-test: sandbox died" >&2; cat "$root/sandbox.log" >&2; exit 1; fi
    sleep 0.1
  done
  [ -s "$info" ] || { echo "run-test: sandbox did not start" >&2; cat "$root/sandbox.log" >&2; exit 1; }
  set -a; . "$info"; set +a
  export LUMOVKA_SANDBOX_LOG="$root/sandbox.log"
fi

cmd=("$@")
if [ "$want_xvfb" = 1 ]; then
  cmd=(xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" "${cmd[@]}")
  export QT_QPA_PLATFORM=xcb QSG_RHI_BACKEND=opengl
else
  export QT_QPA_PLATFORM=offscreen
fi

if [ "$want_keyring" = 1 ]; then
  dbus-run-session -- bash -c 'echo "" | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1; exec "$@"' keyring "${cmd[@]}"
  rc=$?
else
  export DBUS_SESSION_BUS_ADDRESS="disabled:"
  "${cmd[@]}"
  rc=$?
fi
exit $rc
