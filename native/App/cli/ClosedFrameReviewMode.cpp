#include "native/App/cli/ClosedFrameReviewMode.h"

#include <cstdio>
#include <exception>
#include <string>

#include "native/App/cli/ExitStatus.h"
#include "native/App/cli/HeldLine.h"
#include "native/SpacesRuntime/retiring/NativeClosedFrameReviewSteps.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/SpacesRuntime/storage/RunPaths.h"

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

}  // namespace

QCoro::Task<int> run(ArgumentVector arguments) {
    const auto directory = RunPaths::rootLocation() / arguments.at(2);
    try {
        if (arguments.at(1) == kInspect) {
            const std::string inspection = Review::inspect(directory, frameOf(arguments));
            std::printf("%s\n", inspection.c_str());
        } else {
            JournalError::require(arguments.at(7) == kWord, JournalError::Case::invalidProof);
            co_await Review::review(directory, frameOf(arguments), arguments.at(4), arguments.at(5), arguments.at(6));
            std::printf("%s\n", kReviewed);
        }
    } catch (const std::exception& error) {
        co_return held(kHeld, error);
    }
    co_return done;
}

}  // namespace vantoro::cli::ClosedFrameReviewMode
