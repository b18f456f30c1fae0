#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <QCoro/QCoroTask>

#include "native/SpacesRuntime/model/NativeQualifiedStickyProvider.h"

namespace vantoro {

class NativeSpaceAdapter;

// The process-wide state of the sticky-window calibration child. While a
// child runs the process is `busy`; a child that ended any other way than its
// clean exit after the parent's exit command may have left its fixture window
// or tags behind, so `cleanupRequired` is set and stays set for the life of
// the process. Automatic desktop setup refuses in either state.
//
// `prepare` (built with the calibration, in
// calibration/NativeOwnedStickyCalibrationPrepare.cpp) is how allocation
// obtains the provider of its create evidence.
class NativeOwnedStickyCalibration {
public:
    // A provider qualified for this host: the cached qualification, or a
    // fresh one from a calibration child on `display` (see
    // OwnedStickyQualifier::qualify for the order of its checks and its
    // errors). `valid` is asked before and after the child's calibration.
    // The provider's classify(before, controlled) reads the tag words of
    // every window of `before` afresh and answers the create evidence.
    static QCoro::Task<NativeQualifiedStickyProvider> prepare(std::shared_ptr<NativeSpaceAdapter> adapter, uint32_t display,
                                                              std::function<bool()> valid);

    // How a calibration child ended, as its parent proved it.
    enum class ChildEnd { cleanExitAfterCommand, otherwise };

    static bool busy();
    static bool cleanupRequired();

    // The parent is starting a calibration child.
    static void childStarted();
    // The child could not be started: no process exists.
    static void childNotStarted();
    // The parent proved the child gone (exit and absence).
    static void childEnded(ChildEnd end);
    // The child's exit or absence could not be proven: the process stays
    // busy and needs cleanup for the rest of its life.
    static void childNotProvenGone();
};

}  // namespace vantoro
