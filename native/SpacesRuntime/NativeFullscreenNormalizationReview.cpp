#include "native/SpacesRuntime/NativeFullscreenNormalizationReview.h"

#include "native/SpacesRuntime/storage/SourceManifest.h"

namespace vantoro::NativeFullscreenNormalizationReview {

const PinnedFullscreenReview& review() {
    using Policy = PinnedFullscreenReviewPolicy;
    namespace Pinned = SourceManifest::Pinned;
    static const PinnedFullscreenReview instance(Policy{
        PinnedIncidents::Review::normalization,
        kReceiptName,
        106,
        Policy::Teardown::normalizeUnknown,
        Policy::Navigation::notExamined,
        Policy::SampleRule::sourceInPlace,
        "observed-local-physical-restoration-authority-ended",
        "normalize-unknown-held-unverified-preserved",
        {Pinned::normalizationReview, Pinned::journal, Pinned::teardownJournal},
    });
    return instance;
}

}  // namespace vantoro::NativeFullscreenNormalizationReview
