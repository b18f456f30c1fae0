# Writes release-source.json: {"files":{path:sha256,...},"realm":"vantoro-mac-v1","version":...}
# Keys are sorted so the bytes depend only on the sources.
# The receipts' host identity names the code that writes and judges the
# journals and receipts: the Spaces runtime, the bridge under it and the entry
# point. The application's other components stay out so that the manifest
# keeps within its 512 entries as they grow.
#
# The sources a receipt vouches for by name are the table in
# native/SpacesRuntime/storage/SourceManifest.h (namespace Pinned). Their keys
# stay as that table writes them even when a file moves, so receipts written
# before and after a move keep validating: a pinned source missing at its key's
# path is found by its file name under native/ or app/ (exactly one match).
file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}"
     "${SOURCE_DIR}/native/SpacesRuntime/*.cpp" "${SOURCE_DIR}/native/bridge/*.cpp")
file(STRINGS "${SOURCE_DIR}/native/SpacesRuntime/storage/SourceManifest.h" pinned_lines
     REGEX "^inline constexpr std::string_view [A-Za-z]+ = \"[^\"]+\";")
set(pinned_keys "")
foreach(line IN LISTS pinned_lines)
  string(REGEX REPLACE "^.* = \"([^\"]+)\";.*$" "\\1.cpp" key "${line}")
  list(APPEND pinned_keys "${key}")
endforeach()
if(NOT pinned_keys)
  message(FATAL_ERROR "no pinned sources found in SourceManifest.h")
endif()
foreach(key IN LISTS pinned_keys)
  if(EXISTS "${SOURCE_DIR}/${key}")
    set(location_${key} "${key}")
  else()
    get_filename_component(name "${key}" NAME)
    file(GLOB_RECURSE found RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/native/*/${name}" "${SOURCE_DIR}/app/${name}"
         "${SOURCE_DIR}/app/*/${name}")
    list(LENGTH found matches)
    if(NOT matches EQUAL 1)
      message(FATAL_ERROR "pinned source ${key} not found exactly once (${matches} files named ${name})")
    endif()
    set(location_${key} "${found}")
    list(REMOVE_ITEM sources "${found}")
  endif()
  list(APPEND sources "${key}")
endforeach()
list(REMOVE_DUPLICATES sources)
list(SORT sources)
list(LENGTH sources count)
if(count LESS 1 OR count GREATER 512)
  message(FATAL_ERROR "release-source.json must list 1 to 512 files, found ${count}")
endif()
set(entries "")
foreach(path IN LISTS sources)
  if(DEFINED location_${path})
    set(file "${location_${path}}")
  else()
    set(file "${path}")
  endif()
  file(SHA256 "${SOURCE_DIR}/${file}" digest)
  string(REPLACE "/" "\\/" escaped "${path}")
  list(APPEND entries "\"${escaped}\":\"${digest}\"")
endforeach()
list(JOIN entries "," joined)
set(json "{\"files\":{${joined}},\"realm\":\"vantoro-mac-v1\",\"version\":\"${VERSION}\"}")
string(LENGTH "${json}" size)
if(size GREATER 200000)
  message(FATAL_ERROR "release-source.json is ${size} bytes, above 200000")
endif()
# Write only on change so the bundle's resources keep their time stamps.
file(WRITE "${OUTPUT}.tmp" "${json}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
