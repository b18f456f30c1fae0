#!/usr/bin/env bash
# Builds the application bundle and starts it on the simulated Mac: its tray
# icon and window on the desktop's display, or offscreen without one.
# Arguments go to the program (a command-line mode instead of the application).
# It builds with clang, as every preset does (docs/building-and-testing.md gives
# its build times against GCC's).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# The package check and the build report on standard error, so that standard
# output carries only what the program prints (a mode's JSON can be piped).
"$root/scripts/install-deps.sh" >&2
build="$root/build/release"
source "$root/scripts/ccache-env.sh"
cmake -S "$root" --preset release >&2
cmake --build "$build" >&2
source "$root/scripts/runtime-dir.sh"
exec "$build/Vantoro.app/Contents/MacOS/VantoroMac" "$@"
