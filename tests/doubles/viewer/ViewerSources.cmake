# The session viewer's own sources beside its entry point, H.264 decoder and frame file,
# one list for the test build's viewer and the benchmarks' copy of it.
set(session_viewer_sources BrowserSession.cpp HandInputReport.cpp HeadlessViewer.cpp HidReport.cpp
  VideoMeter.cpp ViewerDemo.cpp ViewerLink.cpp ViewerWindow.cpp)
list(TRANSFORM session_viewer_sources PREPEND "${CMAKE_CURRENT_LIST_DIR}/")
