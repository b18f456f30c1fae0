#include "native/App/cli/DesktopVisitReviewMode.h"

#include <string>
#include <utility>

#include "native/App/cli/ReviewOperands.h"
#include "native/SpacesRuntime/retiring/NativeDesktopVisitReviewSteps.h"
#include "native/SpacesRuntime/reviews/NativeDesktopVisitReview.h"
#include "native/SpacesRuntime/storage/JournalError.h"

namespace vantoro::cli::DesktopVisitReviewMode {
namespace {

namespace Review = NativeDesktopVisitReview;

constexpr const char* kInspect = "--inspect-unknown-desktop-visit";
constexpr const char* kReview = "--review-unknown-desktop-visit";
constexpr const char* kRetire = "--retire-unarmed-desktop-return";
constexpr const char* kReviewWord = "retain-historical-unknown";

constexpr const char* kReviewed =
    "Explicit current desktop reviewed separately from the historical target. Historical selection remains unknown; fresh return "
    "is a separate local action.";
constexpr const char* kReturned = "Fresh reviewed desktop return confirmed. Historical unknown bytes were preserved.";
constexpr const char* kRetired =
    "Unused selection authority relinquished. Preparation may have changed the desktop; historical unknown and all original "
    "records remain unchanged.";
constexpr const char* kVisitHeld = "Desktop visit review held; do not replay or rewrite the historical visit. ";
constexpr const char* kReturnHeld = "Unarmed return retirement held; no selection was issued or replayed. ";

// The word first, then the number, then the manifest: a refused command never opens the file.
Review::ReviewPins reviewPins(const ArgumentVector& a) {
    JournalError::require(a.at(11) == kReviewWord, JournalError::Case::invalidProof);
    Review::ReviewPins pins;
    pins.expectedCurrent = ReviewOperands::currentNumber(a.at(9));
    pins.visitSHA256 = a.at(3);
    pins.intentsSHA256 = a.at(4);
    pins.baselineSHA256 = a.at(5);
    pins.originalSourceSHA256 = a.at(6);
    pins.reviewerSourceSHA256 = a.at(8);
    pins.expectedObservationSHA256 = a.at(10);
    pins.originalManifest = ReviewOperands::plainManifest(a.at(7));
    return pins;
}

NativeDesktopVisitUnarmedRetirement::UnarmedReturnPins retirementPins(const ArgumentVector& a) {
    return {a.at(3), a.at(4), a.at(5), a.at(6), a.at(7), ReviewOperands::currentNumber(a.at(8)), a.at(9)};
}

// Runs the mode's one operation and answers what it prints on success.
QCoro::Task<std::string> perform(ArgumentVector arguments, std::filesystem::path directory) {
    const std::string& option = arguments.at(1);
    if (option == kInspect) co_return Review::inspect(directory);
    if (option == kReview) {
        auto review = Review::review(directory, reviewPins(arguments));
        co_await review;
        co_return kReviewed;
    }
    if (option == kRetire) {
        auto retirement = Review::retireUnarmedReturn(directory, retirementPins(arguments));
        co_await retirement;
        co_return kRetired;
    }
    auto freshReturn = Review::freshReturn(directory, arguments.at(3), arguments.at(4));
    co_await freshReturn;
    co_return kReturned;
}

}  // namespace

QCoro::Task<int> run(ArgumentVector arguments) {
    const char* heldPrefix = arguments.at(1) == kRetire ? kReturnHeld : kVisitHeld;
    return ReviewOperands::performOnRun(std::move(arguments), perform, heldPrefix);
}

}  // namespace vantoro::cli::DesktopVisitReviewMode
