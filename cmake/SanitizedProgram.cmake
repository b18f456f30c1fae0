# Every program of a sanitized build (-DVANTORO_SANITIZE=ON) carries the
# sanitizers' options and the leak suppressions of its own
# (SanitizedProgram.cpp.in), so a test program run by hand, a plain ctest and
# a child started with an empty environment check alike; a person's own
# ASAN_OPTIONS, UBSAN_OPTIONS or LSAN_OPTIONS still override them. Its main
# runs through the unit's wrapper (the linker's --wrap), which checks for
# leaks as main returns, before the statics' destructors.
#
# The suppressions are the list in tests/lsan.supp, compiled in at configure
# time; an edit to the list configures again.
set(lsan_suppressions_file "${PROJECT_SOURCE_DIR}/tests/lsan.supp")
file(READ "${lsan_suppressions_file}" VANTORO_LSAN_SUPPRESSIONS)
set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${lsan_suppressions_file}")
configure_file("${CMAKE_CURRENT_LIST_DIR}/SanitizedProgram.cpp.in" "${CMAKE_BINARY_DIR}/SanitizedProgram.cpp" @ONLY)
add_library(vt_sanitized_program STATIC "${CMAKE_BINARY_DIR}/SanitizedProgram.cpp")
# Every target defined after this links it; a library passes it on to the
# programs that link the library.
link_libraries(vt_sanitized_program)
add_link_options(-Wl,--wrap=main)
