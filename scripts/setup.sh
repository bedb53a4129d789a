#!/usr/bin/env bash
# Installs every Debian package Lumovka needs to build, run and test.
# Idempotent: a machine that already has everything only pays for one dpkg query.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git python3
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools
  qt6-svg-dev qt6-httpserver-dev qt6-websockets-dev qt6-tools-dev-tools
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-templates
  qml6-module-qtquick-window qml6-module-qtquick-layouts qml6-module-qtqml-workerscript
  qml6-module-qttest qml6-module-qtquick-dialogs qml6-module-qtqml-models
  qml6-module-qtquick-shapes qml6-module-qt-labs-platform qml6-module-qtqml
  qml6-module-qt5compat-graphicaleffects qml6-module-qtwebengine
  libqt6svg6 qt6-qpa-plugins qt6-image-formats-plugins
  qcoro-qt6-dev qtkeychain-qt6-dev libmpv-dev libgumbo-dev libqrencode-dev
  libsqlite3-dev sqlite3 zlib1g-dev libcrypt-dev libgl-dev libegl-dev
  ffmpeg xvfb xauth x11-utils libgl1-mesa-dri libglx-mesa0 mesa-utils
  gnome-keyring dbus dbus-bin libsecret-tools ccache psmisc procps
  fonts-dejavu-core imagemagick
  at-spi2-core python3-pyatspi xdotool strace
  libsdl2-dev desktop-file-utils appstream lintian playerctl dpkg-dev
)

fail() { echo "setup: $*" >&2; exit 1; }

if ! command -v dpkg-query >/dev/null || ! command -v apt-get >/dev/null; then
  fail "no dpkg/apt-get here: this script sets up Debian 12; elsewhere install the packages listed in scripts/setup.sh yourself"
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || fail "${#missing[@]} packages are missing and sudo is not installed: as root run 'apt-get install ${missing[*]}', then try again"
  SUDO="sudo"
fi
echo "setup: installing ${#missing[@]} packages: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
if ! $SUDO apt-get update || ! $SUDO apt-get install -y --no-install-recommends "${missing[@]}"; then
  fail "installing packages failed (apt-get's messages above): check the network, the apt sources and that you may use sudo, or as root run 'apt-get install ${missing[*]}', then try again"
fi
