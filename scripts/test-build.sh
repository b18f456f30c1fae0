# Sourced by the scripts that use the build with its tests (clang,
# AddressSanitizer and UndefinedBehaviorSanitizer, the tests and the
# benchmarks): configures it in build/test (CMakePresets.json's "test"), the
# one folder every such script builds in. The programs it makes carry the
# sanitizers' options and leak suppressions built in
# (cmake/SanitizedProgram.cmake), so they check the same however they are
# started; a flag set in ASAN_OPTIONS, UBSAN_OPTIONS or LSAN_OPTIONS still
# overrides its default.
build="$root/build/test"
source "$root/scripts/ccache-env.sh"
cmake -S "$root" --preset test
