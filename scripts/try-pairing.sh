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
source "$root/scripts/trial.sh"

trial=$(mktemp -d "${TMPDIR:-/tmp}/vantoro-pairing-XXXXXX")
site=""
trap 'trial_finish "$trial" "$site"' EXIT

trial_enter_home "$trial"
trial_start_website "$trial" "$approve_after"
trial_run_application "$build/Vantoro.app/Contents/MacOS/VantoroMac"
