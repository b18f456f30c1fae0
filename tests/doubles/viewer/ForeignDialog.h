#pragma once

namespace vantoro::testing {

// Another program's question on this display: the viewer must not come to
// the front over it and take the keyboard its answer needs.
class ForeignDialog {
public:
    // Whether the window that has the keyboard is a dialog (a window transient
    // for another), as the application's questions are. Without an X11
    // display there is none.
    static bool holdsKeyboard();
};

}  // namespace vantoro::testing
