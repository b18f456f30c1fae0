#!/usr/bin/env bash
# Installs the Debian 12 packages the build and the tests need, only those missing,
# and says in one line which it installs or that all are there.
# A minimal image lacks some programs the project starts by path: procps
# (pgrep), util-linux (flock), xauth (which xvfb-run calls), and icewm and
# x11vnc, the window manager with a tray and the VNC server through which the
# README shows the application on a display without a screen. The tests
# preload libnss-wrapper's library to give a child a user database of their
# making.
set -euo pipefail
packages=(
  build-essential clang libclang-rt-14-dev cmake ninja-build ccache mold pkg-config
  qt6-base-dev qt6-image-formats-plugins libxkbcommon-dev qcoro-qt6-dev nlohmann-json3-dev libssl-dev
  libopus-dev libx264-dev libqrencode-dev qtkeychain-qt6-dev libcpp-httplib-dev
  libgtest-dev libgmock-dev libavcodec-dev libxcb1-dev
  dbus dbus-x11 gnome-keyring libgl-dev xvfb xauth icewm x11vnc procps util-linux python3 zip unzip
  libnss-wrapper
)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "Debian packages: all ${#packages[@]} installed."
  exit 0
fi
echo "Debian packages: installing ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
