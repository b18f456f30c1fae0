#include "native/App/cli/ReviewModes.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <utility>

#include "native/App/cli/ArgumentShapes.h"
#include "native/App/cli/BundleGate.h"
#include "native/App/cli/CensusReturnRetirementMode.h"
#include "native/App/cli/ClosedFrameReviewMode.h"
#include "native/App/cli/ConfirmedFrameReviewMode.h"
#include "native/App/cli/CurrentClosureReviewMode.h"
#include "native/App/cli/DesktopVisitReviewMode.h"
#include "native/App/cli/EmptyCensusRetirementMode.h"
#include "native/App/cli/ExitStatus.h"
#include "native/App/cli/ModeHost.h"
#include "native/App/cli/OriginalFrameReviewMode.h"
#include "native/App/cli/OwnedDisplayRetirementMode.h"
#include "native/App/cli/OwnerArrangementRetirementMode.h"
#include "native/App/cli/PartialFrameCorrectionMode.h"
#include "native/App/cli/PinnedReviewMode.h"
#include "native/App/cli/SingleInstance.h"
#include "native/SpacesRuntime/NativeFullscreenNormalizationReview.h"
#include "native/SpacesRuntime/NativeFullscreenSourceEndedRetirementReview.h"
#include "native/SpacesRuntime/NativeFullscreenSplitRetirementReview.h"
#include "native/SpacesRuntime/retirements/NativeOwnerArrangementRetirement.h"

namespace vantoro::cli::ReviewModes {
namespace {

// What position 2 must be: always the run.
enum class RunShape {
    builtInRun,  // the one run the owner-arrangement retirement was made for
    canonicalRun,
    pinnedNormalizationRun,
    pinnedSplitRun,
    pinnedSourceEndedRun,
    uuid,
};

enum class ReviewShape { none, uuid, canonicalRun };

enum class Instance { none, exclusiveProcess, runningInstance };

// The unarmed-return retirement also fixes positions 8 and 10.
enum class Extra { none, unarmedReturn };

enum class ReaderGate { none, reader108 };

// The body a mode runs once its arguments and preconditions hold.
using Body = QCoro::Task<int> (*)(ArgumentVector arguments);

// The pinned reviews share one runner that takes which review it is.
QCoro::Task<int> runPinnedNormalization(ArgumentVector arguments) {
    return PinnedReviewMode::run(PinnedReviewMode::Review::normalization, std::move(arguments));
}
QCoro::Task<int> runPinnedSplit(ArgumentVector arguments) {
    return PinnedReviewMode::run(PinnedReviewMode::Review::split, std::move(arguments));
}
QCoro::Task<int> runPinnedSourceEnded(ArgumentVector arguments) {
    return PinnedReviewMode::run(PinnedReviewMode::Review::sourceEnded, std::move(arguments));
}

struct Mode {
    const char* option;
    size_t count;
    RunShape run;
    ReviewShape review;
    Instance instance;
    ReaderGate reader = ReaderGate::none;
    Extra extra;
    Body body;
};

constexpr auto kCanonical = RunShape::canonicalRun;
constexpr auto kExclusive = Instance::exclusiveProcess;
constexpr auto kRunning = Instance::runningInstance;

// In the order of the dispatch; the first row whose option stands at position 1 decides.
const std::array<Mode, 35> kModes{{
    {"--inspect-owner-arrangement-retirement", 3, RunShape::builtInRun, ReviewShape::none, kExclusive, ReaderGate::none,
     Extra::none, &OwnerArrangementRetirementMode::run},
    {"--retire-owner-arrangement", 8, RunShape::builtInRun, ReviewShape::none, kExclusive, ReaderGate::none, Extra::none,
     &OwnerArrangementRetirementMode::run},
    {"--inspect-owned-display-retirement", 4, kCanonical, ReviewShape::uuid, kExclusive, ReaderGate::none, Extra::none,
     &OwnedDisplayRetirementMode::run},
    {"--review-owned-display-retirement", 10, kCanonical, ReviewShape::uuid, kExclusive, ReaderGate::none, Extra::none,
     &OwnedDisplayRetirementMode::run},
    {"--inspect-normalize-restoration-review", 4, RunShape::pinnedNormalizationRun, ReviewShape::uuid, kExclusive,
     ReaderGate::none, Extra::none, &runPinnedNormalization},
    {"--review-normalize-restoration", 10, RunShape::pinnedNormalizationRun, ReviewShape::uuid, kExclusive, ReaderGate::none,
     Extra::none, &runPinnedNormalization},
    {"--inspect-split-retirement-review", 4, RunShape::pinnedSplitRun, ReviewShape::uuid, kExclusive, ReaderGate::none,
     Extra::none, &runPinnedSplit},
    {"--review-split-retirement", 10, RunShape::pinnedSplitRun, ReviewShape::uuid, kExclusive, ReaderGate::none, Extra::none,
     &runPinnedSplit},
    {"--inspect-source-ended-retirement", 4, RunShape::pinnedSourceEndedRun, ReviewShape::uuid, kExclusive, ReaderGate::reader108,
     Extra::none, &runPinnedSourceEnded},
    {"--review-source-ended-retirement", 10, RunShape::pinnedSourceEndedRun, ReviewShape::uuid, kExclusive, ReaderGate::reader108,
     Extra::none, &runPinnedSourceEnded},
    {"--inspect-current-closure", 4, kCanonical, ReviewShape::canonicalRun, kExclusive, ReaderGate::none, Extra::none,
     &CurrentClosureReviewMode::run},
    {"--review-current-closure", 10, kCanonical, ReviewShape::canonicalRun, kExclusive, ReaderGate::none, Extra::none,
     &CurrentClosureReviewMode::run},
    {"--inspect-confirmed-current-frame", 4, kCanonical, ReviewShape::none, kExclusive, ReaderGate::none, Extra::none,
     &ConfirmedFrameReviewMode::run},
    {"--review-confirmed-current-frame", 11, kCanonical, ReviewShape::none, kExclusive, ReaderGate::none, Extra::none,
     &ConfirmedFrameReviewMode::run},
    {"--confirmed-current-restoration-pins", 3, kCanonical, ReviewShape::none, kExclusive, ReaderGate::none, Extra::none,
     &ConfirmedFrameReviewMode::run},
    {"--restore-after-confirmed-current-review", 7, kCanonical, ReviewShape::none, kExclusive, ReaderGate::none, Extra::none,
     &ConfirmedFrameReviewMode::run},
    {"--restore-reviewed-current-state", 7, kCanonical, ReviewShape::none, kExclusive, ReaderGate::none, Extra::none,
     &ConfirmedFrameReviewMode::run},
    {"--inspect-closed-frame-review", 4, kCanonical, ReviewShape::canonicalRun, kExclusive, ReaderGate::none, Extra::none,
     &ClosedFrameReviewMode::run},
    {"--review-closed-frame", 8, kCanonical, ReviewShape::canonicalRun, kExclusive, ReaderGate::none, Extra::none,
     &ClosedFrameReviewMode::run},
    {"--inspect-partial-frame-correction", 3, kCanonical, ReviewShape::none, kExclusive, ReaderGate::none, Extra::none,
     &PartialFrameCorrectionMode::run},
    {"--review-partial-frame-correction", 8, kCanonical, ReviewShape::none, kExclusive, ReaderGate::none, Extra::none,
     &PartialFrameCorrectionMode::run},
    {"--correct-reviewed-partial-frame", 6, kCanonical, ReviewShape::none, kExclusive, ReaderGate::none, Extra::none,
     &PartialFrameCorrectionMode::run},
    {"--restore-after-original-frame-review", 5, kCanonical, ReviewShape::none, kExclusive, ReaderGate::none, Extra::none,
     &OriginalFrameReviewMode::run},
    {"--inspect-original-frame-review", 4, kCanonical, ReviewShape::uuid, kExclusive, ReaderGate::none, Extra::none,
     &OriginalFrameReviewMode::run},
    {"--review-original-frame", 11, kCanonical, ReviewShape::uuid, kExclusive, ReaderGate::none, Extra::none,
     &OriginalFrameReviewMode::run},
    {"--inspect-owner-frame-review", 4, kCanonical, ReviewShape::uuid, kExclusive, ReaderGate::none, Extra::none,
     &OriginalFrameReviewMode::run},
    {"--review-owner-frame", 12, kCanonical, ReviewShape::uuid, kExclusive, ReaderGate::none, Extra::none,
     &OriginalFrameReviewMode::run},
    {"--inspect-census-return-retirement", 3, kCanonical, ReviewShape::none, Instance::none, ReaderGate::none, Extra::none,
     &CensusReturnRetirementMode::run},
    {"--retire-census-return-observed", 12, kCanonical, ReviewShape::none, Instance::none, ReaderGate::none, Extra::none,
     &CensusReturnRetirementMode::run},
    {"--inspect-unarmed-desktop-census", 3, RunShape::uuid, ReviewShape::none, kRunning, ReaderGate::none, Extra::none,
     &EmptyCensusRetirementMode::run},
    {"--retire-unarmed-desktop-census", 12, RunShape::uuid, ReviewShape::none, kRunning, ReaderGate::none, Extra::none,
     &EmptyCensusRetirementMode::run},
    {"--retire-unarmed-desktop-return", 11, RunShape::uuid, ReviewShape::none, kRunning, ReaderGate::none, Extra::unarmedReturn,
     &DesktopVisitReviewMode::run},
    {"--inspect-unknown-desktop-visit", 3, RunShape::uuid, ReviewShape::none, kRunning, ReaderGate::none, Extra::none,
     &DesktopVisitReviewMode::run},
    {"--review-unknown-desktop-visit", 12, RunShape::uuid, ReviewShape::none, kRunning, ReaderGate::none, Extra::none,
     &DesktopVisitReviewMode::run},
    {"--fresh-return-reviewed-desktop-visit", 5, RunShape::uuid, ReviewShape::none, kRunning, ReaderGate::none, Extra::none,
     &DesktopVisitReviewMode::run},
}};

bool runShapeHolds(RunShape shape, const std::string& run) {
    switch (shape) {
        case RunShape::builtInRun: return run == NativeOwnerArrangementRetirement::kPinnedRun;
        case RunShape::canonicalRun: return ArgumentShapes::isCanonicalRunIdentifier(run);
        case RunShape::pinnedNormalizationRun: return NativeFullscreenNormalizationReview::review().admitsRun(run);
        case RunShape::pinnedSplitRun: return NativeFullscreenSplitRetirementReview::review().admitsRun(run);
        case RunShape::pinnedSourceEndedRun: return NativeFullscreenSourceEndedRetirementReview::review().admitsRun(run);
        case RunShape::uuid: return ArgumentShapes::isUuid(run);
    }
    return false;
}

bool reviewShapeHolds(ReviewShape shape, const std::string& review) {
    switch (shape) {
        case ReviewShape::none: return true;
        case ReviewShape::uuid: return ArgumentShapes::isUuid(review);
        case ReviewShape::canonicalRun: return ArgumentShapes::isCanonicalRunIdentifier(review);
    }
    return false;
}

bool extraHolds(Extra extra, const ArgumentVector& arguments) {
    if (extra == Extra::none) return true;
    return ArgumentShapes::nonzeroDecimal(arguments.at(8)).has_value() &&
           arguments.at(10) == "acknowledge-preparation-may-have-effects";
}

bool argumentsHold(const Mode& mode, const ArgumentVector& arguments) {
    return arguments.count() == mode.count && runShapeHolds(mode.run, arguments.at(2)) &&
           reviewShapeHolds(mode.review, arguments.at(3)) && extraHolds(mode.extra, arguments);
}

// The checks made before the application object exists.
bool preconditionsHold(const Mode& mode) {
    if (mode.instance == Instance::exclusiveProcess && SingleInstance::exclusiveProcessCheck() != ExclusiveProcessAnswer::alone) {
        return false;
    }
    return mode.reader == ReaderGate::none || BundleGate::journalReaderIs(108);
}

// The running-instance check runs where the mode asks for it, after the
// application is set up, and before the mode's body.
int runMode(ModeContext& context, const Mode& mode) {
    return ModeHost::prohibitedApplication(
        context.argc, context.argv, [mode, arguments = context.arguments]() -> QCoro::Task<int> {
            if (mode.instance == Instance::runningInstance && !SingleInstance::runningInstanceAlone()) co_return refused;
            // Named before it is awaited: this compiler can free a temporary awaited in place twice.
            auto body = mode.body(arguments);
            co_return co_await body;
        });
}

}  // namespace

std::optional<int> run(ModeContext& context) {
    const auto& arguments = context.arguments;
    const auto mode = std::find_if(kModes.begin(), kModes.end(),
                                   [&](const Mode& candidate) { return arguments.firstArgument(candidate.option); });
    if (mode == kModes.end()) return std::nullopt;
    if (!argumentsHold(*mode, arguments) || !preconditionsHold(*mode)) return refused;
    return runMode(context, *mode);
}

}  // namespace vantoro::cli::ReviewModes
