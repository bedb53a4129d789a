#!/usr/bin/env bash
# The welcome screen as a screen reader sees it: starts the real `lumovka`
# (first argument) against the sandbox in a private D-Bus session with the
# accessibility bus, and drives it through AT-SPI (see welcome_atspi.py).
set -euo pipefail
app=${1:?usage: welcome-atspi.sh LUMOVKA_BINARY}
here=$(cd "$(dirname "$0")" && pwd)
unset DBUS_SESSION_BUS_ADDRESS
# An unlocked keyring in the same session, so storing the Trakt tokens never
# waits for a password prompt.
exec dbus-run-session -- bash -c 'echo "" | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1
                                  exec /usr/bin/python3 "$0" "$1"' "$here/welcome_atspi.py" "$app"
