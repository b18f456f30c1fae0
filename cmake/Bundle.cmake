# Assembles Vantoro.app in the build tree:
#   Contents/MacOS/VantoroMac, Contents/Helpers/, Contents/Info.plist,
#   Contents/Resources/release-source.json (the source manifest),
#   Contents/Resources/Vantoro.icns (the application icon, drawn by scripts/draw-icon.py).
set(VANTORO_BUNDLE_DIR "${CMAKE_BINARY_DIR}/Vantoro.app")

function(vantoro_bundle)
  set(contents "${VANTORO_BUNDLE_DIR}/Contents")
  file(MAKE_DIRECTORY "${contents}/MacOS" "${contents}/Helpers" "${contents}/Resources")
  configure_file("${PROJECT_SOURCE_DIR}/resources/Info.plist.in" "${contents}/Info.plist" @ONLY)
  configure_file("${PROJECT_SOURCE_DIR}/resources/Vantoro.icns" "${contents}/Resources/Vantoro.icns" COPYONLY)

  add_executable(VantoroMac "${PROJECT_SOURCE_DIR}/native/App/main.cpp")
  target_link_libraries(VantoroMac PRIVATE vt_app)
  set_target_properties(VantoroMac PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${contents}/MacOS")
  # The simulated Mac's sound player, which the remote audio probe starts, and
  # its process search, which the single-instance checks start.
  add_dependencies(VantoroMac vantoro-afplay vantoro-pgrep)

  # The manifest hashes the C++ sources SourceManifest.cmake names, so it is
  # regenerated whenever one of them changes.
  file(GLOB_RECURSE manifest_sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/native/SpacesRuntime/*.cpp"
       "${PROJECT_SOURCE_DIR}/native/bridge/*.cpp")
  list(APPEND manifest_sources "${PROJECT_SOURCE_DIR}/native/App/main.cpp")
  set(manifest "${contents}/Resources/release-source.json")
  add_custom_command(
    OUTPUT "${manifest}"
    COMMAND "${CMAKE_COMMAND}"
      -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
      -DVERSION=${VANTORO_SHORT_VERSION}
      -DOUTPUT=${manifest}
      -P "${PROJECT_SOURCE_DIR}/cmake/SourceManifest.cmake"
    DEPENDS ${manifest_sources} "${PROJECT_SOURCE_DIR}/cmake/SourceManifest.cmake"
      "${PROJECT_SOURCE_DIR}/native/SpacesRuntime/storage/SourceManifest.h"
    COMMENT "Writing release-source.json")
  add_custom_target(vantoro_manifest ALL DEPENDS "${manifest}")
  add_dependencies(VantoroMac vantoro_manifest)
endfunction()
