#!/usr/bin/env bash
# Builds the application bundle and starts it on the simulated Mac: its tray
# icon and window on the desktop's display, or offscreen without one.
# Arguments go to the program (a command-line mode instead of the application).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
build="$root/build/release"
source "$root/scripts/ccache-env.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTORO_BUILD_TESTS=OFF
cmake --build "$build"
exec "$build/Vantoro.app/Contents/MacOS/VantoroMac" "$@"
