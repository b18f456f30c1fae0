# Precompiled library headers. Most of the build's compile time is spent
# parsing the same library headers (the standard library, nlohmann-json, Qt,
# QCoro, gtest) again in every file; a target that names them here parses
# them once. Each target gets its own precompiled header, since the compile
# definitions its libraries bring (QT_WIDGETS_LIB and the like) differ.
#
# The compiler cache serves these builds too (the top CMakeLists.txt sets the
# sloppiness it needs): with GCC the precompiled header is itself a cached
# compile, so a fresh clone gets the same header bytes and every file keyed on
# them hits. With clang only within one folder: clang is handed the header by
# an absolute path that the cache does not rewrite, and the header's bytes
# hold the folder's paths. That is why the test command, which builds with
# clang, leaves it off: the batches already parse the headers once per batch,
# and a clone in another folder then compiles from the cache.
#
# Off unless asked for: each precompiled header of the sanitized debug build
# is about 190 MB, nine of them per build folder.
option(VANTORO_PRECOMPILED_HEADERS "Precompile the heavy library headers of each layer and test program" OFF)

set(vantoro_common_headers
  <algorithm> <chrono> <cstdint> <filesystem> <functional> <map> <memory> <optional> <set> <string>
  <string_view> <utility> <vector> <nlohmann/json.hpp>)
set(vantoro_qt_headers <QObject> <QString> <QCoro/QCoroTask>)

# vantoro_precompile(<target> [header...]): the common headers, then the
# target's own.
function(vantoro_precompile target)
  if(VANTORO_PRECOMPILED_HEADERS)
    target_precompile_headers(${target} PRIVATE ${vantoro_common_headers} ${ARGN})
  endif()
endfunction()
