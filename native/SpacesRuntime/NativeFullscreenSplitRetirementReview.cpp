#include "native/SpacesRuntime/NativeFullscreenSplitRetirementReview.h"

#include "native/SpacesRuntime/storage/SourceManifest.h"

namespace vantoro::NativeFullscreenSplitRetirementReview {

const PinnedFullscreenReview& review() {
    using Policy = PinnedFullscreenReviewPolicy;
    namespace Pinned = SourceManifest::Pinned;
    static const PinnedFullscreenReview instance(Policy{
        PinnedIncidents::Review::split,
        kReceiptName,
        107,
        Policy::Teardown::splitUnknown,
        Policy::Navigation::displayOnly,
        Policy::SampleRule::displayAlone,
        "observed-original-holder-and-owned-surface-absent-authority-retired",
        "normalize-confirmed-split-unknown-held-unverified-preserved",
        {Pinned::splitReview, Pinned::journal, Pinned::writerLock, Pinned::main, Pinned::teardownJournal},
    });
    return instance;
}

}  // namespace vantoro::NativeFullscreenSplitRetirementReview
