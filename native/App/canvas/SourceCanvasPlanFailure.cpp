#include "native/App/canvas/SourceCanvasPlanFailure.h"

namespace vantoro {

const char* SourceCanvasPlanFailure::name(Case value) {
    switch (value) {
        case Case::invalidGeometry: return "invalidGeometry";
        case Case::changedPlan: return "changedPlan";
    }
    return "unknown";
}

}  // namespace vantoro
