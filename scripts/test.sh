#!/usr/bin/env bash
# Builds with AddressSanitizer and UndefinedBehaviorSanitizer and runs every
# unit and end-to-end test through ctest, inside a private D-Bus session with
# an unlocked keyring so keychain tests need nothing from the machine. Prints
# how long the build and the tests took. The tests build with clang, which
# compiles this code in about half the time GCC takes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
build="$root/build/test"
source "$root/scripts/ccache-env.sh"
started=$SECONDS
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug -DVANTORO_BUILD_TESTS=ON -DVANTORO_SANITIZE=ON -DVANTORO_PRECOMPILED_HEADERS=OFF -DVANTORO_BUILD_BENCH=ON
cmake --build "$build"
built=$SECONDS
echo "build: $((built - started)) s"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tests/lsan.supp}
export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)
status=0
dbus-run-session -- "$root/scripts/with-keyring.sh" \
  ctest --test-dir "$build" --output-on-failure --parallel "$jobs" --timeout 300 "$@" || status=$?
echo "build: $((built - started)) s, test: $((SECONDS - built)) s"
exit "$status"
