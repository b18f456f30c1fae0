#include "native/SpacesRuntime/fullscreen/FullscreenStopPlan.h"

#include <algorithm>

namespace vantoro {

bool FullscreenStopPlan::canDiscard(const NativeFullscreenNavigationToken& token,
                                    const std::vector<FullscreenNavigationRecord>& records,
                                    const std::vector<FullscreenNavigationRecord>& returned) {
    using Phase = FullscreenNavigationRecord::Phase;
    if (!returned.empty() || records.empty()) return false;
    if (std::any_of(records.begin(), records.end(), [](const auto& record) { return record.phase == Phase::unknown; })) {
        return false;
    }
    // Generation, input epoch and ordinal are not compared: a later adaptation
    // of the same capture may have made the record.
    return std::any_of(records.begin(), records.end(), [&](const FullscreenNavigationRecord& record) {
        return record.phase == Phase::confirmed && record.id == token.id && record.window == token.source.window &&
               record.space == token.source.space && record.physical == token.physical &&
               record.virtualDisplay == token.virtualDisplay && record.captured == token.captured;
    });
}

}  // namespace vantoro
