#include "native/App/cli/PinnedReviewMode.h"

#include <cstdio>
#include <exception>
#include <optional>
#include <string>

#include "native/App/cli/BundleGate.h"
#include "native/App/cli/ExitStatus.h"
#include "native/App/cli/InspectionText.h"
#include "native/SpacesRuntime/NativeFullscreenNormalizationReview.h"
#include "native/SpacesRuntime/NativeFullscreenSourceEndedRetirementReview.h"
#include "native/SpacesRuntime/NativeFullscreenSplitRetirementReview.h"
#include "native/SpacesRuntime/retiring/PinnedFullscreenReviewSteps.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/SpacesRuntime/storage/ReceiptFiles.h"
#include "native/SpacesRuntime/storage/RunPaths.h"

namespace vantoro::cli::PinnedReviewMode {
namespace {

namespace Steps = PinnedFullscreenReviewSteps;

// What the operator types and reads for one review.
struct Terms {
    const PinnedFullscreenReview& (*review)();
    std::optional<int64_t> reader;  // checked here; the source-ended review's is a gate of the dispatch
    const char* observedWord;       // position 8
    const char* retainWord;         // position 9
    const char* reviewed;
    const char* held;
};

const Terms& termsOf(Review review) {
    static const Terms normalization{
        &NativeFullscreenNormalizationReview::review,
        106,
        "observed-physical-restored-source-present",
        "retain-normalize-unknown-end-authority-reader106",
        "Observed local restoration retained. Original normalize remains unknown, held and unverified; no physical effect was "
        "issued.",
        "Normalization review held; preserve original history. No display or window effect was issued.",
    };
    static const Terms split{
        &NativeFullscreenSplitRetirementReview::review,
        107,
        "observed-holder-and-surface-absent",
        "retain-split-unknown-end-authority-reader107",
        "Observed holder and owned surface are absent. Original split remains unknown, held and unverified; no physical effect "
        "was issued.",
        "Split retirement review held; preserve original history. No display or window effect was issued.",
    };
    static const Terms sourceEnded{
        &NativeFullscreenSourceEndedRetirementReview::review,
        std::nullopt,
        "observed-source-ended-holder-and-surface-absent",
        "retain-normalize-unknown-source-ended-reader108",
        "Observed original fullscreen Space ended; the exact ordinary window is preserved. Original normalize remains unknown, "
        "held "
        "and unverified; no physical effect was issued.",
        "Source-ended retirement review held; preserve original history. No display, window or source-selection effect was "
        "issued.",
    };
    switch (review) {
        case Review::normalization: return normalization;
        case Review::split: return split;
        case Review::sourceEnded: return sourceEnded;
    }
    return normalization;
}

bool isInspection(const ArgumentVector& arguments) { return arguments.count() == 4; }

QCoro::Task<void> review(const Terms& terms, const std::filesystem::path& directory, const ArgumentVector& arguments) {
    const bool confirmed = (!terms.reader || BundleGate::journalReaderIs(*terms.reader)) && arguments.at(9) == terms.retainWord &&
                           arguments.at(8) == terms.observedWord;
    JournalError::require(confirmed, JournalError::Case::invalidProof);
    const std::string manifest = ReceiptFiles::readManifest(arguments.at(7));
    co_await Steps::review(terms.review(), directory, arguments.at(3), arguments.at(4), arguments.at(5), arguments.at(6),
                           manifest);
}

}  // namespace

QCoro::Task<int> run(Review which, ArgumentVector arguments) {
    const Terms& terms = termsOf(which);
    const auto directory = RunPaths::rootLocation() / arguments.at(2);
    try {
        if (isInspection(arguments)) {
            const std::string inspection = co_await Steps::inspect(terms.review(), directory, arguments.at(3));
            InspectionText::print(inspection);
        } else {
            co_await review(terms, directory, arguments);
            std::printf("%s\n", terms.reviewed);
        }
    } catch (const std::exception&) {
        std::fputs(terms.held, stderr);
        std::fputs("\n", stderr);
        co_return failed;
    }
    co_return done;
}

}  // namespace vantoro::cli::PinnedReviewMode
