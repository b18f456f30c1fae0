#include "native/App/cli/JournalReviewModes.h"

#include <cstddef>
#include <cstdio>
#include <string>

#include "native/App/cli/ArgumentShapes.h"
#include "native/App/cli/BundleGate.h"
#include "native/App/cli/CapCutReviewRunner.h"
#include "native/App/cli/ExitStatus.h"
#include "native/App/cli/FullscreenTeardownReviewMode.h"
#include "native/App/cli/LocalRecoveryRunner.h"
#include "native/App/cli/ModeHost.h"
#include "native/App/cli/SingleInstance.h"

namespace vantoro::cli::JournalReviewModes {
namespace {

struct TeardownReview {
    const char* option;
    size_t count;
    FullscreenTeardownReviewMode::Review review;
};

enum class OptionPosition { first, anyPosition };
enum class Exclusive { required, none };
enum class Host { prohibitedApplication, runLoop };

// A CapCut review runs only on the build whose journals it was written for.
struct PinnedBuild {
    const char* version = nullptr;
    int64_t reader = 0;
};

struct CapCutReview {
    const char* option;
    OptionPosition position;
    Exclusive exclusive;
    Host host;
    PinnedBuild build;
    CapCutReviewRunner::Mode mode;
};

const CapCutReview kCapCutReviews[] = {
    {"--review-capcut-pre-display-restoration",
     OptionPosition::first,
     Exclusive::required,
     Host::prohibitedApplication,
     {"0.1.119", 105},
     CapCutReviewRunner::Mode::preDisplayRestoration},
    {"--review-capcut-unowned-pre-display-exit",
     OptionPosition::first,
     Exclusive::required,
     Host::prohibitedApplication,
     {"0.1.117", 104},
     CapCutReviewRunner::Mode::unownedPreDisplayExit},
    {"--review-capcut-pre-display-exit",
     OptionPosition::first,
     Exclusive::required,
     Host::prohibitedApplication,
     {"0.1.115", 103},
     CapCutReviewRunner::Mode::preDisplayExit},
    {"--review-capcut-preserving-current-window",
     OptionPosition::first,
     Exclusive::none,
     Host::runLoop,
     {},
     CapCutReviewRunner::Mode::preservingCurrentWindow},
    {"--review-capcut-observed-recovery",
     OptionPosition::anyPosition,
     Exclusive::required,
     Host::prohibitedApplication,
     {},
     CapCutReviewRunner::Mode::observedRecovery},
};

constexpr const char* kRecoveryUsage =
    "Expected exact original run, review UUID and source SHA256; child reconciliation also needs exact child run, "
    "intent and source SHA256.";

int refuseWith(const char* message) {
    std::fprintf(stderr, "%s\n", message);
    return refused;
}

bool buildMatches(const PinnedBuild& build) {
    return !build.version || (BundleGate::shortVersionIs(build.version) && BundleGate::journalReaderIs(build.reader));
}

bool capCutPreconditionsHold(const CapCutReview& review, const ArgumentVector& arguments) {
    if (arguments.count() != 4) return false;
    if (review.position == OptionPosition::first && arguments.at(1) != review.option) return false;
    if (review.exclusive == Exclusive::required && SingleInstance::exclusiveProcessCheck() != ExclusiveProcessAnswer::alone) {
        return false;
    }
    return buildMatches(review.build);
}

// The review with operands 2 and 3 as given (the observed-recovery option may
// stand anywhere, so its operands may be the option itself).
int runCapCutIn(const CapCutReview& review, ModeContext& context) {
    ModeBody body = [mode = review.mode, id = context.arguments.at(2), evidence = context.arguments.at(3)]() {
        return CapCutReviewRunner::run(mode, id, evidence);
    };
    if (review.host == Host::runLoop) return ModeHost::runLoop(context.argc, context.argv, std::move(body));
    return ModeHost::prohibitedApplication(context.argc, context.argv, std::move(body));
}

struct RecoveryMode {
    const char* option;
    size_t count;
    LocalRecoveryRunner::Mode mode;
};

// The first of the three options present, in their order of precedence.
const RecoveryMode* recoveryMode(const ArgumentVector& arguments) {
    using Mode = LocalRecoveryRunner::Mode;
    static const RecoveryMode modes[] = {{"--review-and-restore-native-reverse", 5, Mode::reviewAndRestore},
                                         {"--reconcile-local-recovery-child", 8, Mode::reconcileChild},
                                         {"--retire-local-recovery-child", 8, Mode::retireChild}};
    for (const auto& mode : modes) {
        if (arguments.anywhere(mode.option)) return &mode;
    }
    return nullptr;
}

}  // namespace

std::optional<int> runFullscreenTeardownReview(ModeContext& context) {
    using Review = FullscreenTeardownReviewMode::Review;
    static const TeardownReview reviews[] = {{"--retire-released-fullscreen-source-absent", 6, Review::releasedSourceAbsent},
                                             {"--review-confirmed-release-source-alive", 6, Review::confirmedReleaseAlive},
                                             {"--review-confirmed-return-source-alive", 7, Review::confirmedReturnAlive}};
    const auto& arguments = context.arguments;
    for (const auto& review : reviews) {
        const auto position = arguments.position(review.option);
        if (!position) continue;
        if (*position != 1 || arguments.count() != review.count || !ArgumentShapes::isUuid(arguments.at(2))) {
            return refused;
        }
        return ModeHost::prohibitedApplication(context.argc, context.argv, [which = review.review, arguments]() {
            return FullscreenTeardownReviewMode::run(which, arguments);
        });
    }
    return std::nullopt;
}

std::optional<int> runCapCutReview(ModeContext& context) {
    for (const auto& review : kCapCutReviews) {
        if (!context.arguments.anywhere(review.option)) continue;
        if (!capCutPreconditionsHold(review, context.arguments)) return refused;
        return runCapCutIn(review, context);
    }
    return std::nullopt;
}

std::optional<int> runLocalRecovery(ModeContext& context) {
    const auto& arguments = context.arguments;
    const RecoveryMode* mode = recoveryMode(arguments);
    if (!mode) return std::nullopt;
    if (arguments.position(mode->option) != 1 || arguments.count() != mode->count || !ArgumentShapes::isUuid(arguments.at(2)) ||
        !ArgumentShapes::isUuid(arguments.at(3))) {
        return refuseWith(kRecoveryUsage);
    }
    const auto run = *platform::Uuid::parse(arguments.at(2));
    const auto selected = *platform::Uuid::parse(arguments.at(3));
    return ModeHost::prohibitedApplication(context.argc, context.argv,
                                           [mode = mode->mode, all = arguments.all(), run, selected]() -> QCoro::Task<int> {
                                               if (!SingleInstance::runningInstanceAlone())
                                                   co_return refuseWith("Quit Vantoro before local recovery.");
                                               co_return co_await LocalRecoveryRunner::run(mode, all, run, selected);
                                           });
}

}  // namespace vantoro::cli::JournalReviewModes
