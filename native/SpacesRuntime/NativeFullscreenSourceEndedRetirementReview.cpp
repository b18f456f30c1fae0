#include "native/SpacesRuntime/NativeFullscreenSourceEndedRetirementReview.h"

#include "native/SpacesRuntime/storage/SourceManifest.h"

namespace vantoro::NativeFullscreenSourceEndedRetirementReview {

const PinnedFullscreenReview& review() {
    using Policy = PinnedFullscreenReviewPolicy;
    namespace Pinned = SourceManifest::Pinned;
    static const PinnedFullscreenReview instance(Policy{
        PinnedIncidents::Review::sourceEnded,
        kReceiptName,
        108,
        Policy::Teardown::normalizeUnknown,
        Policy::Navigation::returnsSource,
        Policy::SampleRule::sourceEnded,
        "observed-source-ended-holder-and-surface-absent-authority-retired",
        "normalize-unknown-held-unverified-source-ended-preserved",
        {Pinned::sourceEndedReview, Pinned::journal, Pinned::writerLock, Pinned::main, Pinned::teardownJournal},
    });
    return instance;
}

}  // namespace vantoro::NativeFullscreenSourceEndedRetirementReview
