#include "native/SpacesRuntime/recovery/NativeConfirmedCurrentRetainedState.h"

#include <algorithm>
#include <set>

#include "native/SpacesRuntime/adapter/NativeSpaceAdapter.h"
#include "native/SpacesRuntime/reviews/NativeClosedFrameReview.h"
#include "native/SpacesRuntime/reviews/NativeOriginalFrameReview.h"
#include "native/SpacesRuntime/storage/JournalRequirements.h"

namespace vantoro::NativeConfirmedFrameReview {
namespace {

namespace Closure = NativeCurrentClosureReview;
namespace Original = NativeOriginalFrameReview;

// Each reviewed window's one Space in a fresh reading of the Spaces.
Membership liveMembership() {
    const RawSpaceObservation raw = NativeSpaceAdapter(NativeSpacePolicy::disabled, std::nullopt).rawObservation({});
    Membership membership = raw.validated();
    std::erase_if(membership, [](const auto& entry) { return entry.second.empty(); });
    return membership;
}

}  // namespace

void retained(const std::filesystem::path& /*directory*/, const std::vector<Receipt>& rows) {
    const Membership membership = liveMembership();
    const auto list = windowListRows();
    for (const Receipt& row : rows) {
        const FrameIntent frame = selected(Original::source(row.sourceLedger), row.frameID);
        const auto member = membership.find(frame.window);
        requireProof(member != membership.end() && member->second == std::set<uint64_t>{frame.space});
        requireListedExactly(list, frame.window, row.observedFrame);
    }
}

void retainedCurrentState(const std::filesystem::path& directory, const std::vector<Receipt>& rows,
                          const std::vector<Closure::Receipt>& closures) {
    std::set<Window> closed;
    for (const auto& closure : closures) closed.insert(closure.window);
    std::vector<Receipt> kept;
    for (const Receipt& row : rows) {
        const Ledger source = Original::source(row.sourceLedger);
        requireProof(source.frames.has_value());
        const auto frame = std::find_if(source.frames->begin(), source.frames->end(),
                                        [&](const FrameIntent& intent) { return intent.id == row.frameID; });
        requireProof(frame != source.frames->end());
        if (!closed.count(frame->window)) kept.push_back(row);
    }
    retained(directory, kept);
    for (const auto& closure : closures) Closure::observe(closure.window);
    NativeClosedFrameReview::requireContinuedAbsence(directory);
}

}  // namespace vantoro::NativeConfirmedFrameReview
