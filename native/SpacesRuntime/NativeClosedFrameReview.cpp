#include "native/SpacesRuntime/NativeClosedFrameReview.h"

#include <algorithm>

#include "native/SpacesRuntime/NativeDesktopVisitReview.h"
#include "native/SpacesRuntime/ReceiptFiles.h"
#include "native/SpacesRuntime/SecureStorage.h"

namespace vantoro::NativeClosedFrameReview {

std::optional<std::string> bytesIfPresent(const std::filesystem::path& directory) {
    const auto receipt = directory / kReceiptName;
    if (!SecureStorage::statNoFollow(receipt)) return std::nullopt;
    return NativeDesktopVisitReview::read(receipt);
}

void validateIfPresent(const std::filesystem::path& directory) {
    if (bytesIfPresent(directory)) ReceiptFiles::refuseUnjudged();
}

JsonFields::OrderedJson windowPins(const std::vector<RawSpaceWindow>& windows) {
    std::vector<RawSpaceWindow> sorted = windows;
    std::stable_sort(sorted.begin(), sorted.end(), [](const RawSpaceWindow& a, const RawSpaceWindow& b) { return a.window.id < b.window.id; });
    JsonFields::OrderedJson pins = JsonFields::OrderedJson::array();
    for (const auto& entry : sorted) {
        JsonFields::OrderedJson pin;
        pin["window"] = entry.window.toJson();
        pin["membership"] = JsonFields::array(entry.membership);
        pins.push_back(std::move(pin));
    }
    return pins;
}

JsonFields::OrderedJson rawPin(const RawSpaceObservation& observation) {
    JsonFields::OrderedJson pin;
    pin["spaces"] = Snapshot::spacesJson(observation.spaces);
    pin["windows"] = windowPins(observation.windows);
    pin["allWindowIDs"] = JsonFields::array(observation.allWindowIDs);
    pin["firstWindowIDs"] = JsonFields::array(observation.firstWindowIDs);
    pin["twoCompletePasses"] = observation.twoCompletePasses;
    return pin;
}

}  // namespace vantoro::NativeClosedFrameReview
