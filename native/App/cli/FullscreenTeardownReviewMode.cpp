#include "native/App/cli/FullscreenTeardownReviewMode.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>

#include "native/App/cli/ExitStatus.h"
#include "native/SpacesRuntime/retiring/NativeFullscreenAliveReviewSteps.h"
#include "native/SpacesRuntime/retiring/NativeFullscreenReleaseRetirementSteps.h"
#include "native/SpacesRuntime/storage/RunPaths.h"

namespace vantoro::cli::FullscreenTeardownReviewMode {
namespace {

struct Lines {
    const char* done;
    const char* held;
};

Lines linesOf(Review review) {
    switch (review) {
        case Review::releasedSourceAbsent:
            return {
                "Released display ownership retired after source absence review. Historical release remains unknown; no "
                "display or window effect was replayed.",
                "Release retirement held; no display or window effect was replayed."};
        case Review::confirmedReleaseAlive:
            return {"Current fullscreen final state observed without selection. Historical held run remains unverified.",
                    "Current-state review held; no display or window effect was replayed."};
        case Review::confirmedReturnAlive:
            return {
                "Current fullscreen final state observed after an already-confirmed source return. Historical held run remains "
                "unverified; no selection was issued by this review.",
                "Confirmed-return current-state review held; no display or window effect was replayed."};
    }
    return linesOf(Review::releasedSourceAbsent);
}

QCoro::Task<void> settle(Review review, const ArgumentVector& arguments) {
    const auto directory = RunPaths::rootLocation() / arguments.at(2);
    if (review == Review::releasedSourceAbsent) {
        auto retirement = NativeFullscreenReleaseRetirementSteps::retireReleasedAbsentSource(directory, arguments.at(3),
                                                                                             arguments.at(4), arguments.at(5));
        co_await retirement;
        co_return;
    }
    std::optional<std::string> returnPin;
    if (review == Review::confirmedReturnAlive) returnPin = arguments.at(6);
    auto alive = NativeFullscreenAliveReviewSteps::reviewConfirmedReleasedAliveSource(directory, arguments.at(3), arguments.at(4),
                                                                                      arguments.at(5), returnPin);
    co_await alive;
}

}  // namespace

QCoro::Task<int> run(Review which, ArgumentVector arguments) {
    const Lines lines = linesOf(which);
    try {
        auto settling = settle(which, arguments);
        co_await settling;
    } catch (const std::exception&) {
        std::fprintf(stderr, "%s\n", lines.held);
        co_return failed;
    }
    std::printf("%s\n", lines.done);
    co_return done;
}

}  // namespace vantoro::cli::FullscreenTeardownReviewMode
