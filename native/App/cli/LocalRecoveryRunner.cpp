#include "native/App/cli/LocalRecoveryRunner.h"

#include <cstdio>
#include <memory>
#include <optional>

#include "native/App/cli/ErrorTextualForm.h"
#include "native/App/cli/ExitStatus.h"
#include "native/SpacesRuntime/model/NativeSpaceFailure.h"
#include "native/SpacesRuntime/recovery/LocalReverseRecovery.h"
#include "native/SpacesRuntime/reviews/NativeDesktopVisitReviewInputGuardScope.h"
#include "native/SpacesRuntime/storage/JournalError.h"

namespace vantoro::cli::LocalRecoveryRunner {
namespace {

using NativeDesktopVisitReview::InputGuardScope;

constexpr const char* kHeld = "HELD: local recovery stopped without replay; preserve all journals. ";
constexpr LocalSpaceAuthority kOperator{1, 1};

// The operator's authority until the first local input, nothing after.
LocalReverseRecovery::LocalAuthority authorityWatching(std::shared_ptr<InputGuardScope> guard) {
    return [guard]() -> std::optional<LocalSpaceAuthority> {
        if (guard->epoch() != 0) return std::nullopt;
        return kOperator;
    };
}

LocalRecoveryChildRequest childRequest(const std::vector<std::string>& arguments, platform::Uuid run, platform::Uuid selected) {
    const auto childRun = platform::Uuid::parse(arguments.at(5));
    const auto childIntent = platform::Uuid::parse(arguments.at(6));
    JournalError::require(childRun && childIntent, JournalError::Case::invalidProof);
    return {run, selected, arguments.at(4), *childRun, *childIntent, arguments.at(7)};
}

QCoro::Task<std::string> resultLine(Mode mode, const std::vector<std::string>& arguments, platform::Uuid run,
                                    platform::Uuid selected, LocalReverseRecovery::LocalAuthority authority) {
    switch (mode) {
        case Mode::reviewAndRestore:
            co_return (co_await LocalReverseRecovery::run(run, selected, arguments.at(4), std::move(authority))).line();
        case Mode::reconcileChild:
            co_return (
                co_await LocalReverseRecovery::reconcileChild(childRequest(arguments, run, selected), std::move(authority)))
                .line();
        case Mode::retireChild:
            co_return (co_await LocalReverseRecovery::retireChild(childRequest(arguments, run, selected), std::move(authority)))
                .line();
    }
    throw JournalError(JournalError::Case::invalidProof);
}

std::shared_ptr<InputGuardScope> installGuard() {
    try {
        return std::make_shared<InputGuardScope>();
    } catch (const NativeSpaceFailure&) {
        return nullptr;
    }
}

}  // namespace

QCoro::Task<int> run(Mode mode, std::vector<std::string> arguments, platform::Uuid run, platform::Uuid selected) {
    // The monitors stay until the runner ends, and the process with it.
    const auto guard = installGuard();
    if (!guard) {
        std::fprintf(stderr, "Local interaction monitoring is unavailable.\n");
        co_return refused;
    }
    std::exception_ptr failure;
    std::string line;
    try {
        line = co_await resultLine(mode, arguments, run, selected, authorityWatching(guard));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        std::fprintf(stderr, "%s%s\n", kHeld, errorTextualForm(failure).c_str());
        co_return failed;
    }
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    co_return done;
}

}  // namespace vantoro::cli::LocalRecoveryRunner
