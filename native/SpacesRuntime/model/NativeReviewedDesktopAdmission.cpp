#include "native/SpacesRuntime/model/NativeReviewedDesktopAdmission.h"

#include <algorithm>

#include "native/SpacesRuntime/model/DesktopSelectionIdentity.h"

namespace vantoro::NativeReviewedDesktopAdmission {
namespace {

bool wellFormed(const Snapshot& snapshot) { return DesktopSelectionIdentity::unchangedContents(snapshot, snapshot); }

bool reviewedWindowsStayed(const Snapshot& expected, const Snapshot& observed) {
    return std::all_of(expected.membership.begin(), expected.membership.end(), [&](const auto& entry) {
        const auto found = observed.membership.find(entry.first);
        return found != observed.membership.end() && found->second == entry.second;
    });
}

bool isReviewedFullscreenSpace(const Snapshot& expected, uint64_t id) {
    return std::any_of(expected.spaces.begin(), expected.spaces.end(),
                       [&](const Space& space) { return space.id == id && !space.ordinary; });
}

bool newWindowsAloneOnFullscreen(const Snapshot& expected, const Snapshot& observed) {
    return std::all_of(observed.membership.begin(), observed.membership.end(), [&](const auto& entry) {
        if (expected.membership.count(entry.first)) return true;
        return entry.second.size() == 1 && isReviewedFullscreenSpace(expected, *entry.second.begin());
    });
}

}  // namespace

bool accepts(const Snapshot& expected, const Snapshot& observed) {
    return wellFormed(expected) && wellFormed(observed) &&
           DesktopSelectionIdentity::sameDescriptors(expected.spaces, observed.spaces) &&
           reviewedWindowsStayed(expected, observed) && newWindowsAloneOnFullscreen(expected, observed);
}

}  // namespace vantoro::NativeReviewedDesktopAdmission
