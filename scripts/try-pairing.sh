#!/usr/bin/env bash
# Pairs a phone with the application on this machine, where the service's
# website cannot be reached. The website double of the tests stands in for
# the website and plays the phone: once the application's connect card shows
# its QR code, the phone's owner approves (after APPROVE_AFTER seconds, 15 by
# default), the application asks "Allow … to control this Mac?", and once
# that is approved the window lists the phone's browser as approved.
#
# Only a build with its tests lets the application use another website, so
# this builds, in the test command's folder, just the application, the
# simulated Mac's tool and the double's program. The application runs in a
# home of its own (a fresh simulated Mac with both permissions on, its own
# settings) and a keyring that lives only as long as it does, so nothing of
# this machine's own set-up is read or changed. Quit it as usual; the double
# goes with it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
approve_after=${APPROVE_AFTER:-15}
{
  "$root/scripts/install-deps.sh"
  source "$root/scripts/test-build.sh"
  cmake --build "$build" --target VantoroMac vantoro-sim pairing-website
} >&2
source "$root/scripts/runtime-dir.sh"

trial=$(mktemp -d "${TMPDIR:-/tmp}/vantoro-pairing-XXXXXX")
site=""
finish() {
  if [ -n "$site" ]; then
    kill -TERM "$site" 2>/dev/null || true
    wait "$site" 2>/dev/null || true
  fi
  rm -rf "$trial"
}
trap finish EXIT

unset VANTORO_SIM_STATE VANTORO_MAIN_BUNDLE
export HOME="$trial/home" XDG_DATA_HOME="$trial/home/.local/share" XDG_CONFIG_HOME="$trial/home/.config" \
  XDG_CACHE_HOME="$trial/home/.cache"
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"
"$build/bin/vantoro-sim" set-permission screen-recording on
"$build/bin/vantoro-sim" set-permission accessibility on

"$build/tests/doubles/pairing-website" "$trial" "$approve_after" &
site=$!
for _ in $(seq 100); do
  [ -e "$trial/website" ] || ! kill -0 "$site" 2>/dev/null && break
  sleep 0.2
done
if [ ! -e "$trial/website" ]; then
  echo "try-pairing: the website double did not start" >&2
  exit 1
fi
export VANTORO_TEST_WEBSITE VANTORO_TEST_WEBSITE_AUTHORITY="$trial/authority.pem"
VANTORO_TEST_WEBSITE=$(cat "$trial/website")
dbus-run-session -- "$root/scripts/with-keyring.sh" "$build/Vantoro.app/Contents/MacOS/VantoroMac"
