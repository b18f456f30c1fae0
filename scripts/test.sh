#!/usr/bin/env bash
# Builds with AddressSanitizer and UndefinedBehaviorSanitizer and runs every
# unit and end-to-end test through ctest, inside a private D-Bus session with
# an unlocked keyring so keychain tests need nothing from the machine. Prints
# how long the build and the tests took. The tests build with clang, which
# compiles this code in about half the time GCC takes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
started=$SECONDS
source "$root/scripts/test-build.sh"
cmake --build "$build"
built=$SECONDS
echo "build: $((built - started)) s"
export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)
status=0
dbus-run-session -- "$root/scripts/with-keyring.sh" \
  ctest --test-dir "$build" --output-on-failure --parallel "$jobs" --timeout 300 "$@" || status=$?
echo "build: $((built - started)) s, test: $((SECONDS - built)) s"
exit "$status"
