#include "native/App/cli/ClosedFrameReviewMode.h"

#include <string>
#include <utility>

#include "native/App/cli/ReviewOperands.h"
#include "native/SpacesRuntime/retiring/NativeClosedFrameReviewSteps.h"
#include "native/SpacesRuntime/storage/JournalError.h"

namespace vantoro::cli::ClosedFrameReviewMode {
namespace {

namespace Review = NativeClosedFrameReview;

constexpr const char* kInspect = "--inspect-closed-frame-review";
constexpr const char* kWord = "relinquish-closed-frame-retain-unknown-history";
constexpr const char* kReviewed =
    "Closed frame authority relinquished. Historical reverse remains unknown; no OS action was issued.";
constexpr const char* kHeld = "Closed-frame review held; preserve every receipt. ";

// The dispatch admitted only a canonical UUID at position 3.
platform::Uuid frameOf(const ArgumentVector& arguments) {
    const auto frame = platform::Uuid::parse(arguments.at(3));
    JournalError::require(frame.has_value(), JournalError::Case::invalidProof);
    return *frame;
}

// Runs the mode's one operation and answers what it prints on success.
QCoro::Task<std::string> perform(ArgumentVector arguments, std::filesystem::path directory) {
    if (arguments.at(1) == kInspect) co_return Review::inspect(directory, frameOf(arguments));
    JournalError::require(arguments.at(7) == kWord, JournalError::Case::invalidProof);
    auto review = Review::review(directory, frameOf(arguments), arguments.at(4), arguments.at(5), arguments.at(6));
    co_await review;
    co_return kReviewed;
}

}  // namespace

QCoro::Task<int> run(ArgumentVector arguments) { return ReviewOperands::performOnRun(std::move(arguments), perform, kHeld); }

}  // namespace vantoro::cli::ClosedFrameReviewMode
