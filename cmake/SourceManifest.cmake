# Writes release-source.json: {"files":{path:sha256,...},"realm":"vantoro-mac-v1","version":...}
# Keys are sorted so the bytes depend only on the sources.
# The receipts' host identity names the code that writes and judges the
# journals and receipts: the Spaces runtime, the bridge under it and the entry
# point. The application's other components stay out so that the manifest
# keeps within its 512 entries as they grow.
file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}"
     "${SOURCE_DIR}/native/SpacesRuntime/*.cpp" "${SOURCE_DIR}/native/bridge/*.cpp")
list(APPEND sources "native/App/main.cpp")
list(SORT sources)
list(LENGTH sources count)
if(count LESS 1 OR count GREATER 512)
  message(FATAL_ERROR "release-source.json must list 1 to 512 files, found ${count}")
endif()
set(entries "")
foreach(path IN LISTS sources)
  file(SHA256 "${SOURCE_DIR}/${path}" digest)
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
