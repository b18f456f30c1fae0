#!/usr/bin/env bash
# Builds with AddressSanitizer and UndefinedBehaviorSanitizer and runs every
# unit and end-to-end test through ctest, inside a private D-Bus session with
# an unlocked keyring so keychain tests need nothing from the machine. Prints
# how long the build and the tests took. The tests build with clang, as every
# preset does; for this build its compile steps add up to about four fifths of
# GCC's (docs/building-and-testing.md).
# ctest reports a suite with a skipped case as passed, so each test program
# writes its skipped cases to one file (tests/support/SkippedCaseLog): they are
# listed after ctest, and any skip but an expected one fails the run.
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
export VANTORO_SKIPPED_CASES="$build/skipped-cases.txt"
rm -f "$VANTORO_SKIPPED_CASES"
# The one skip a machine may show: the screenshot without an X server to take it in.
expected_skip='^WindowScreenshotTest\.[^:]*: /usr/bin/Xvfb is not installed'
status=0
dbus-run-session -- "$root/scripts/with-keyring.sh" \
  ctest --test-dir "$build" --output-on-failure --parallel "$jobs" --timeout 900 "$@" || status=$?
if [ -s "$VANTORO_SKIPPED_CASES" ]; then
  echo "skipped cases:"
  sed 's/^/  /' "$VANTORO_SKIPPED_CASES"
  if grep -vqE "$expected_skip" "$VANTORO_SKIPPED_CASES"; then
    echo "a case skipped that must run: failing the run"
    [ "$status" -ne 0 ] || status=1
  fi
else
  echo "skipped cases: none"
fi
echo "build: $((built - started)) s, test: $((SECONDS - built)) s"
exit "$status"
