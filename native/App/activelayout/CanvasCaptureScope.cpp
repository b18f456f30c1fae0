#include "native/App/activelayout/CanvasCaptureScope.h"

namespace vantoro {

bool CanvasCaptureScope::holds(uint64_t observedEpoch) const {
    if (!streamRunning || !scope || !physicalUUID || !surfaceUUID) return false;
    const SourceOverflowBaseline::LiveScope running{generation, physical, *physicalUUID, surface, *surfaceUUID};
    return *scope == running && interaction == observedEpoch && preimage != Preimage::differs;
}

}  // namespace vantoro
