#include "native/SpacesRuntime/display/NativeOwnedStickyCalibration.h"

#include <atomic>

namespace vantoro {
namespace {

std::atomic<bool> childRunning{false};
std::atomic<bool> uncleanChildSeen{false};

}  // namespace

bool NativeOwnedStickyCalibration::busy() { return childRunning.load(); }

bool NativeOwnedStickyCalibration::cleanupRequired() { return uncleanChildSeen.load(); }

void NativeOwnedStickyCalibration::childStarted() { childRunning.store(true); }

void NativeOwnedStickyCalibration::childNotStarted() { childRunning.store(false); }

void NativeOwnedStickyCalibration::childNotProvenGone() { uncleanChildSeen.store(true); }

void NativeOwnedStickyCalibration::childEnded(ChildEnd end) {
    if (end != ChildEnd::cleanExitAfterCommand) uncleanChildSeen.store(true);
    childRunning.store(false);
}

}  // namespace vantoro
