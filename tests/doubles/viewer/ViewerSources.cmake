# The session viewer's own sources beside its entry point, H.264 decoder and frame file,
# one list for the test build's viewer and the benchmarks' copy of it, and the
# libraries they need beyond Qt's and the decoder's: xcb, with which the window
# asks who has the keyboard before it comes to the front.
set(session_viewer_sources BrowserSession.cpp ForeignDialog.cpp HandInputReport.cpp HeadlessViewer.cpp HidReport.cpp
  VideoMeter.cpp ViewerDemo.cpp ViewerLink.cpp ViewerStatus.cpp ViewerWindow.cpp)
list(TRANSFORM session_viewer_sources PREPEND "${CMAKE_CURRENT_LIST_DIR}/")
pkg_check_modules(SESSION_VIEWER_XCB REQUIRED IMPORTED_TARGET xcb)
set(session_viewer_libraries PkgConfig::SESSION_VIEWER_XCB)
