#!/usr/bin/env bash
# Watches and drives a whole remote session on this machine, where neither
# the service's website nor the transport helper that carries a browser
# session can be reached. It pairs a phone as scripts/try-pairing.sh does
# (the phone approves at once; the person still answers "Allow … to control
# this Mac?" and "One quick permission"), then a viewer program plays the
# phone's browser: the application's helper is the tests' helper double,
# which relays what the application sends over a socket to the viewer and
# the viewer's events back. The viewer asks for the main display and shows
# the decoded stream in a window titled as the phone's view, which says what
# it waits for until the first picture and comes to the front once the
# stream is on and no question of the application has the keyboard, so that
# Return still reaches "One quick permission". Its "Play the demo" button sends a click,
# a drag, a wheel turn and typed text; after each, and after the person's own
# input in the window, it says on the terminal what the simulated Mac
# received. Closing the viewer sends the browser's stop: the
# application stops the capture, restores what it changed and starts its
# helper again, whose next launch reports ready ("Ready for …").
#
# Only a build with its tests lets the application use another website and
# helper, so this builds, in the test command's folder, just the
# application, the simulated Mac's tool, the website double, the helper
# double and the viewer. The application runs from a throwaway bundle (a
# link to the built program, its Info.plist, source manifest and icon, the
# helper double as its transport helper) in a home of its own and a keyring that
# lives only as long as it does, so neither this machine's set-up nor the
# built bundle the tests use is changed. Quit it as usual; the doubles go
# with it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
{
  "$root/scripts/install-deps.sh"
  source "$root/scripts/test-build.sh"
  cmake --build "$build" --target VantoroMac vantoro-sim pairing-website mac-transport-double session-viewer
} >&2
source "$root/scripts/runtime-dir.sh"
source "$root/scripts/trial.sh"

trial=$(mktemp -d "${TMPDIR:-/tmp}/vantoro-session-XXXXXX")
site=""
viewer=""
trap 'trial_finish "$trial" "$viewer" "$site"' EXIT

trial_enter_home "$trial"
trial_start_website "$trial" 0

# The bundle the application takes as its own, with the helper double as its
# transport helper: every launch relays to the viewer while it listens and
# reports ready by itself once it is gone.
built="$build/Vantoro.app/Contents"
bundle="$trial/Vantoro.app/Contents"
mkdir -p "$bundle/MacOS" "$bundle/Resources" "$bundle/Helpers"
ln -s "$built/MacOS/VantoroMac" "$bundle/MacOS/VantoroMac"
cp "$built/Info.plist" "$bundle/Info.plist"
cp "$built/Resources/release-source.json" "$built/Resources/Vantoro.icns" "$bundle/Resources/"
helper="$bundle/Helpers/mac-transport"
ln -s "$build/tests/doubles/mac-transport-double" "$helper"
printf 'relay\nemit {"event":"coordinator-ready"}\n' >"$helper.script"

# The viewer needs no session bus; with none named, Qt autolaunches one
# (dbus-launch and a bus daemon) that outlives the trial.
DBUS_SESSION_BUS_ADDRESS=disabled: "$build/tests/doubles/session-viewer" "$helper.relay" --sim "$build/bin/vantoro-sim" &
viewer=$!
trial_await "$helper.relay" "$viewer" "the viewer"

export VANTORO_MAIN_BUNDLE="$trial/Vantoro.app"
trial_run_application "$bundle/MacOS/VantoroMac"
