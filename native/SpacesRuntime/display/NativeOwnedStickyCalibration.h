#pragma once

namespace vantoro {

// The process-wide state of the sticky-window calibration child. While a
// child runs the process is `busy`; a child that ended any other way than its
// clean exit after the parent's exit command may have left its fixture window
// or tags behind, so `cleanupRequired` is set and stays set for the life of
// the process. Automatic desktop setup refuses in either state.
class NativeOwnedStickyCalibration {
public:
    // How a calibration child ended, as its parent proved it.
    enum class ChildEnd { cleanExitAfterCommand, otherwise };

    static bool busy();
    static bool cleanupRequired();

    // The parent started a calibration child.
    static void childStarted();
    // The parent proved the child gone (exit and absence).
    static void childEnded(ChildEnd end);
};

}  // namespace vantoro
