# Sourced by the scripts that use the build with its tests (clang,
# AddressSanitizer and UndefinedBehaviorSanitizer, the tests and the
# benchmarks): configures it in build/test (CMakePresets.json's "test"), the
# one folder every such script builds in, and sets the sanitizers' options for
# the programs it makes.
build="$root/build/test"
source "$root/scripts/ccache-env.sh"
cmake -S "$root" --preset test
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tests/lsan.supp}
