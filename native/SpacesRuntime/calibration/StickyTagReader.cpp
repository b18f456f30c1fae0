#include "native/SpacesRuntime/calibration/StickyTagReader.h"

#include "native/SpacesRuntime/display/OwnedStickyCalibrationFailure.h"
#include "native/bridge/VTNativeSpaceBridge.h"

namespace vantoro::StickyTagReader {

std::vector<StableWindowTagEvidence> read(const std::vector<Window>& windows) {
    nlohmann::json identities = nlohmann::json::array();
    for (const auto& window : windows) {
        identities.push_back({{"windowID", window.id}, {"pid", window.pid}, {"epoch", window.processEpoch}});
    }
    const auto tags = VTNativeSpaceBridge::stableWindowTags(identities);
    if (!tags || tags->size() != windows.size()) {
        throw OwnedStickyCalibrationFailure(OwnedStickyCalibrationFailure::Case::changed);
    }
    std::vector<StableWindowTagEvidence> out;
    for (size_t index = 0; index < windows.size(); ++index) {
        const auto& tag = tags->at(index);
        const Window& window = windows[index];
        if (tag.windowID != window.id || tag.pid != window.pid || tag.epoch != window.processEpoch) {
            throw OwnedStickyCalibrationFailure(OwnedStickyCalibrationFailure::Case::changed);
        }
        out.push_back(StableWindowTagEvidence{window, tag.first, tag.second});
    }
    return out;
}

}  // namespace vantoro::StickyTagReader
