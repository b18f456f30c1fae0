#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <QCoro/QCoroTask>

#include "native/SpacesRuntime/calibration/CalibrationSamples.h"

namespace vantoro {

// The parent side of one calibration child (OwnedStickyCalibrationChild):
// starts this application's own executable as the child, proves it runs the
// same code (CodeIdentity) and is the process it says it is (pid and birth),
// has it measure its fixture window on one display, lets it exit, and proves
// it gone by its exit and by the owner-absence proof of its pid and birth.
//
// It keeps the process-wide state of NativeOwnedStickyCalibration: busy
// from the launch until the child is proven gone; cleanupRequired once a
// child ended any other way than with status 0 after the exit command, or
// could not be proven gone. The child is a real process, so every wait on it
// is real time (kLineTimeout per line), not the platform clock.
namespace OwnedStickyCalibrationRun {

inline constexpr std::chrono::seconds kLineTimeout{10};
inline constexpr int kAbsencePasses = 20;
inline constexpr std::chrono::milliseconds kAbsencePause{100};

// Runs one child on `display`. `valid` is asked before the calibration
// starts and once it is done; false ends the child cleanly and throws
// NativeSpaceFailure::cancelled. A child that could not be started is
// OwnedStickyCalibrationFailure::unavailable; a child that faulted, was
// killed, timed out, said anything unexpected or is not this code is ended
// (killed when it must be) and is OwnedStickyCalibrationFailure::cleanupRequired.
QCoro::Task<CalibrationSamples> run(uint32_t display, std::function<bool()> valid);

// The last child's CalibrationChildEvidence as sorted-key JSON; nothing
// before any child.
std::optional<std::string> lastEvidence();

}  // namespace OwnedStickyCalibrationRun
}  // namespace vantoro
