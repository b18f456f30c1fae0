#!/usr/bin/env bash
# Builds the suites whose code runs on more than one thread (thread_tests in
# tests/CMakeLists.txt) with ThreadSanitizer and runs them:
#
#   scripts/tsan.sh [gtest arguments]     # e.g. --gtest_repeat=3 --gtest_shuffle
#
# The build has its own folder, build/tsan: clang, no other sanitizer, the
# code a little optimised (-O1), as ThreadSanitizer advises. Each suite runs
# as its own process, as under ctest, inside a private D-Bus session with an
# unlocked keyring; its output goes to build/tsan/suites/<suite>.log. A suite
# fails on a failed case, on any report (exit 66) or on reaching its time
# limit, 900 s for the whole process, repeats included, as the test command
# gives every suite's ctest entry; the run fails with it. Qt and the other
# libraries the program uses are not instrumented:
# tests/tsan.supp keeps out what lies inside them, each entry with its reason
# (docs/thread-sanitizer.md). An interrupt, a hangup (the terminal closed) or a
# termination of this script ends every suite it started, with what they
# started, before the script ends; a second interrupt kills them at once.
# Prints how long the build and the run took.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
build="$root/build/tsan"
source "$root/scripts/ccache-env.sh"
source "$root/scripts/session.sh"
started=$SECONDS
cmake -S "$root" --preset tsan >/dev/null
cmake --build "$build" --target thread_tests
built=$SECONDS
echo "build: $((built - started)) s"

program="$build/tests/thread_tests"
logs="$build/suites"
rm -rf "$logs"
mkdir -p "$logs"
export QT_QPA_PLATFORM=offscreen
# A report fails the process at its end (exit 66) rather than at once, so one
# run lists every race its suite met.
export TSAN_OPTIONS=${TSAN_OPTIONS:-suppressions=$root/tests/tsan.supp:second_deadlock_stack=1}
# A hung suite would otherwise hold the run for good. It is asked to end
# (SIGTERM, so its children can go too) and killed if it has not 10 s later.
suite_limit=900
export root program logs suite_limit
# timeout exits 124 when its signal ended the suite and dies of its own SIGKILL
# (137) when it had to kill; any other status is the suite's own, but for a
# SIGKILL from elsewhere, which reads as 137 too.
run_suite() {
  local log="$logs/${1//\//_}.log" status=0
  timeout --kill-after=10 "$suite_limit" "$program" --gtest_filter="$1.*" "${@:2}" >"$log" 2>&1 || status=$?
  case $status in
    0) echo "passed: $1" ;;
    124 | 137) echo "FAILED: $1 (ended by its time limit of $suite_limit s, exit $status, $log)" ;;
    *) echo "FAILED: $1 (exit $status, $log)" ;;
  esac
}
run_suites() {
  dbus-run-session -- "$root/scripts/with-keyring.sh" \
    xargs -a "$logs/suites.txt" -P "$(nproc)" -I{} bash -c 'run_suite "$@"' _ {} "$@" | tee "$logs/summary.txt"
}
export -f run_suite run_suites
# timeout puts each suite in a process group of its own, which the terminal's
# interrupt and hangup do not reach, so the suites run in a session of their
# own, led by the one background command ($!, once started), which this ends
# whole. The leader's group (xargs among it; the leader alone if it has not yet
# made its session) goes first, so that no suite starts after, then every
# process of the session; what has not ended 5 s later is killed, at once on a
# second interrupt (scripts/session.sh). Then the script ends by the signal it
# got, as its caller expects of an interrupted command.
end_suites() {
  local session=${!:-}
  trap '' INT HUP TERM
  if [ -n "$session" ]; then
    kill -TERM -- "$session" "-$session" 2>/dev/null || true
    session_end "$session" TERM 5
  fi
  trap - INT HUP TERM
  kill -s "$1" $$
}
# Parameterised suites are listed as "Instance/Suite."; comments are dropped.
"$program" --gtest_list_tests | sed -n 's/^\([^ #][^ ]*\)\.\( .*\)\{0,1\}$/\1/p' >"$logs/suites.txt"
trap 'end_suites INT' INT
trap 'end_suites HUP' HUP
trap 'end_suites TERM' TERM
# A command started in the background ignores SIGINT and SIGQUIT; the suites
# get them back, as under ctest.
setsid env --default-signal=INT,QUIT bash -o pipefail -c 'run_suites "$@"' _ "$@" &
wait "$!"
trap - INT HUP TERM
echo "build: $((built - started)) s, test: $((SECONDS - built)) s"
if grep -q '^FAILED' "$logs/summary.txt"; then
  grep -h 'SUMMARY: ThreadSanitizer' "$logs"/*.log | sort | uniq -c || true
  exit 1
fi
