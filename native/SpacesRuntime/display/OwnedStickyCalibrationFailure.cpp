#include "native/SpacesRuntime/display/OwnedStickyCalibrationFailure.h"

namespace vantoro {
namespace {

std::string descriptionOf(OwnedStickyCalibrationFailure::Case value) {
    switch (value) {
        case OwnedStickyCalibrationFailure::Case::unavailable:
            return "Vantoro could not check how this Mac keeps windows on every desktop.";
        case OwnedStickyCalibrationFailure::Case::changed: return "The desktop changed while Vantoro was checking it.";
        case OwnedStickyCalibrationFailure::Case::cleanupRequired:
            return "Vantoro could not finish its local desktop check. Quit and reopen Vantoro before reconnecting.";
    }
    return {};
}

}  // namespace

OwnedStickyCalibrationFailure::OwnedStickyCalibrationFailure(Case value) : value_(value), description_(descriptionOf(value)) {}

}  // namespace vantoro
