#include "native/App/cli/PartialFrameCorrectionMode.h"

#include <string>
#include <utility>

#include "native/App/cli/ReviewOperands.h"
#include "native/SpacesRuntime/recovery/NativePartialFrameCorrection.h"
#include "native/SpacesRuntime/retiring/NativePartialFrameRestoreReviewSteps.h"
#include "native/SpacesRuntime/reviews/NativePartialFrameRestoreReview.h"
#include "native/SpacesRuntime/storage/JournalError.h"

namespace vantoro::cli::PartialFrameCorrectionMode {
namespace {

namespace Partial = NativePartialFrameRestoreReview;

constexpr const char* kInspect = "--inspect-partial-frame-correction";
constexpr const char* kReview = "--review-partial-frame-correction";
constexpr const char* kReviewWord = "retain-historical-unknown-authorize-one-position-correction";
constexpr const char* kCorrectWord = "correct-position-once-no-replay";
constexpr const char* kReviewed =
    "Exact partial frame reviewed. Historical duviri69 reverse outcome remains unknown; no OS action was issued.";
constexpr const char* kCorrected =
    "Fresh Finder position correction verified. Historical duviri69 outcome remains unknown; no MOVE or resize was issued.";
constexpr const char* kHeld = "Partial frame review/correction held; preserve all receipts and never retry. ";

void requireWord(const std::string& given, const char* word) {
    JournalError::require(given == word, JournalError::Case::invalidProof);
}

// Runs the mode's one operation and answers what it prints on success.
QCoro::Task<std::string> perform(ArgumentVector a, std::filesystem::path directory) {
    const Partial::Incident& incident = Partial::servedIncident();
    if (a.at(1) == kInspect) co_return Partial::inspect(directory, incident);
    if (a.at(1) == kReview) {
        requireWord(a.at(7), kReviewWord);
        auto review = Partial::review(directory, Partial::ReviewPins{a.at(3), a.at(4), a.at(5), a.at(6)}, incident);
        co_await review;
        co_return kReviewed;
    }
    requireWord(a.at(5), kCorrectWord);
    auto correction = Partial::correct(directory, a.at(3), a.at(4), incident);
    co_await correction;
    co_return kCorrected;
}

}  // namespace

QCoro::Task<int> run(ArgumentVector arguments) { return ReviewOperands::performOnRun(std::move(arguments), perform, kHeld); }

}  // namespace vantoro::cli::PartialFrameCorrectionMode
