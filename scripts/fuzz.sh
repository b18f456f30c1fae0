#!/usr/bin/env bash
# Fuzzes the readers of outside bytes with libFuzzer:
#
#   scripts/fuzz.sh [target|all] [seconds] # default: every target, 300 s each
#   scripts/fuzz.sh merge target           # replaces target's kept corpus by what covers kept and grown
#
# A time for every target needs "all" before it (scripts/fuzz.sh all 30): the
# first argument is always taken for a target, and "scripts/fuzz.sh 30" finds
# no target named 30.
# A target is the name of a tests/fuzz/<Name>Fuzz.cpp file's function
# (helperEvents, audioJournal, ...). The fuzz build has its own folder,
# build/fuzz: clang with AddressSanitizer and UndefinedBehaviorSanitizer, every
# layer with the fuzzer's coverage counters, each target linked with libFuzzer.
# Each run starts from a copy of the kept corpus (tests/fuzz/corpus/<target>)
# grown in build/fuzz/corpus/<target>, which later runs go on from; a crash's
# input is written to build/fuzz/findings/<target>/. "merge" writes the kept
# corpus afresh as the smallest set of the kept and grown inputs that covers
# what they cover (libFuzzer's -merge=1), with every kept finding beside it, so
# a kept seed that set does not pick is dropped; a finding's input is added to
# the kept corpus by hand, so its replay in the test command keeps it mended.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
build="$root/build/fuzz"
source "$root/scripts/ccache-env.sh"

all_targets() {
  for source in "$root"/tests/fuzz/*Fuzz.cpp; do
    local type
    type=$(basename "$source" Fuzz.cpp)
    echo "${type,}"
  done
}

sha1() { sha1sum <"$1" | cut -c1-40; }

# libFuzzer names each input it keeps by the SHA-1 of its bytes. The kept
# corpus keeps its own names, which say where an input came from ("finding-..."
# for a fault it found), and every finding stays whether or not the merge picks
# it, so that its replay goes on checking the mend.
merge_corpus() {
  local target=$1 kept=$2 grown=$3 merged chosen input
  local -A names=()
  merged=$(mktemp -d)
  chosen=$(mktemp -d)
  "$build/tests/fuzz/driver/fuzz_$target" -merge=1 "$merged" "$kept" "$grown"
  # The kept names last, so that they win over a grown copy's.
  for input in "$grown"/* "$kept"/*; do
    if [ -f "$input" ]; then names[$(sha1 "$input")]=$(basename "$input"); fi
  done
  for input in "$merged"/*; do
    if [ -f "$input" ]; then cp "$input" "$chosen/${names[$(sha1 "$input")]:-$(basename "$input")}"; fi
  done
  for input in "$kept"/finding-*; do
    if [ -f "$input" ]; then cp -n "$input" "$chosen"/; fi
  done
  rm -f "$kept"/*
  cp "$chosen"/* "$kept"/
  rm -rf "$merged" "$chosen"
  echo "$target: $(ls "$kept" | wc -l) inputs kept"
}

mode=run
if [ "${1:-}" = merge ]; then
  mode=merge
  shift
  [ $# -eq 1 ] || { echo "usage: $0 merge target" >&2; exit 2; }
fi
if [ $# -ge 1 ] && [ -n "$1" ] && [ "$1" != all ]; then
  targets=("$1")
else
  mapfile -t targets < <(all_targets)
fi
seconds=${2:-300}
for target in "${targets[@]}"; do
  [ -d "$root/tests/fuzz/corpus/$target" ] || { echo "no fuzz target named $target" >&2; exit 2; }
done

# The test build's sanitized Debug flags, so that a finding's stack reads as
# the tests' do.
cmake -S "$root" --preset fuzz >/dev/null
cmake --build "$build" --target "${targets[@]/#/fuzz_}"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tests/lsan.supp}
export QT_QPA_PLATFORM=offscreen

status=0
for target in "${targets[@]}"; do
  kept="$root/tests/fuzz/corpus/$target"
  grown="$build/corpus/$target"
  mkdir -p "$grown" "$build/findings/$target"
  if [ "$mode" = merge ]; then
    merge_corpus "$target" "$kept" "$grown"
    continue
  fi
  cp -n "$kept"/* "$grown"/ 2>/dev/null || true
  echo "== $target: $seconds s"
  "$build/tests/fuzz/driver/fuzz_$target" -max_total_time="$seconds" -timeout=30 -print_final_stats=1 \
    -artifact_prefix="$build/findings/$target/" "$grown" || status=$?
done
exit "$status"
