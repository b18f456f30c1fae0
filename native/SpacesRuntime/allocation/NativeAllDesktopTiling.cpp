#include "native/SpacesRuntime/allocation/NativeAllDesktopTiling.h"

#include <algorithm>

#include "native/SpacesRuntime/fit/AllDesktopVisit.h"
#include "native/SpacesRuntime/session/SessionOperation.h"
#include "native/SpacesRuntime/visits/NativeDesktopVisitAdapter.h"

namespace vantoro {
namespace {

using Case = NativeSpaceFailure::Case;

// The window's one Space is an ordinary desktop of `display` in `snapshot`.
bool aloneOnDesktopOf(const Snapshot& snapshot, const Window& window, uint32_t display) {
    const auto found = snapshot.membership.find(window);
    if (found == snapshot.membership.end() || found->second.size() != 1) return false;
    const uint64_t space = *found->second.begin();
    return std::any_of(snapshot.spaces.begin(), snapshot.spaces.end(),
                       [&](const Space& each) { return each.id == space && each.display == display && each.ordinary; });
}

}  // namespace

NativeAllDesktopTiling::NativeAllDesktopTiling(Session session, uint32_t display, AuthorityRead authority,
                                               platform::CancellationToken cancellation)
    : session_(std::move(session)), display_(display), authority_(std::move(authority)), cancellation_(std::move(cancellation)) {}

QCoro::Task<void> NativeAllDesktopTiling::run() {
    NativeSpaceFailure::require(!session_.activity.running && session_.complete && !session_.awaitingReview, Case::unknown);
    // The fit runs under its own phase budget: the session's deadline is left as it is.
    std::optional<SessionOperation> operation;
    operation.emplace(session_.activity, session_.directory, SessionOperation::WriterLock::notTaken, std::nullopt);
    if (const auto fit = session_.state.allDesktopFit) {
        auto refit = holdingOnFailure(fit->refit(authority_, cancellation_));
        co_await refit;
        co_return;
    }
    const std::shared_ptr<AllDesktopVisit> fit = newFit();
    if (!fit) co_return;
    // Kept whatever happens next: the session's restore puts its frames back.
    session_.state.allDesktopFit = fit;
    std::optional<DesktopSingletonRequirement> requirement;
    try {
        auto tiling = fit->tile();
        co_await tiling;
    } catch (const DesktopSingletonRequirement& required) {
        requirement = required;
    } catch (...) {
        session_.awaitingReview = true;
        throw;
    }
    if (!requirement) co_return;
    auto singletons = giveSingletonsDesktops(*fit, *requirement, operation);
    co_await singletons;
}

std::shared_ptr<AllDesktopVisit> NativeAllDesktopTiling::newFit() {
    NativeSpaceAdapter& adapter = *session_.adapter;
    adapter.requireEffects();
    initial_ = authority_();
    NativeSpaceFailure::require(initial_.leaseValid, Case::cancelled);
    const Snapshot snapshot = adapter.snapshot();
    requireAllocatedWindowsInPlace(snapshot);
    const std::set<Window>& allocated = *session_.state.allocatedWindows;
    if (allocated.empty()) return nullptr;
    return std::make_shared<AllDesktopVisit>(std::make_shared<NativeDesktopVisitAdapter>(adapter), session_.journal,
                                             session_.directory, display_, allocated, authority_, cancellation_);
}

// Each allocated window is still where the allocation left it, alone on an
// ordinary desktop of the display; a reading without any membership proves
// nothing about them.
void NativeAllDesktopTiling::requireAllocatedWindowsInPlace(const Snapshot& snapshot) const {
    const auto& allocated = session_.state.allocatedWindows;
    NativeSpaceFailure::require(allocated.has_value() && !snapshot.membership.empty(), Case::identityChanged);
    for (const Window& window : *allocated)
        NativeSpaceFailure::require(aloneOnDesktopOf(snapshot, window, display_), Case::identityChanged);
}

QCoro::Task<void> NativeAllDesktopTiling::giveSingletonsDesktops(AllDesktopVisit& fit, DesktopSingletonRequirement requirement,
                                                                 std::optional<SessionOperation>& operation) {
    AllDesktopVisit::LocalAuthorityRead restoreAuthority = [this] { return unchangedLocalAuthority(); };
    auto restore = holdingOnFailure(
        fit.restore(std::move(restoreAuthority), AllDesktopVisit::Ownership::exact, AllDesktopVisit::RestoreLock::takeOwn, cancellation_));
    co_await restore;
    session_.state.allDesktopFitRestored = true;
    operation.reset();
    // The restore closed the fit with the desktop as its baseline reading saw
    // it, also when the pass had written no frame (its only windows did not
    // fit): the allocation is admitted against that reading either way.
    SingletonAllocationRequest request{requirement.windows, fit.baseline()};
    auto allocation = holdingOnFailure(session_.allocateSingletons(std::move(request)));
    co_await allocation;
    operation.emplace(session_.activity, session_.directory, SessionOperation::WriterLock::notTaken, std::nullopt);
    try {
        auto continuation = fit.continueAfterSingletonAllocation(authority_, cancellation_);
        co_await continuation;
    } catch (...) {
        session_.state.allDesktopFitRestored = fit.closed();
        session_.awaitingReview = true;
        throw;
    }
    session_.state.allDesktopFitRestored = false;
}

std::optional<LocalSpaceAuthority> NativeAllDesktopTiling::unchangedLocalAuthority() const {
    const Authority now = authority_();
    if (!now.leaseValid || !initial_.leaseValid || now.generation != initial_.generation ||
        now.inputEpoch != initial_.inputEpoch) {
        return std::nullopt;
    }
    return LocalSpaceAuthority{now.generation, now.inputEpoch};
}

QCoro::Task<void> NativeAllDesktopTiling::holdingOnFailure(QCoro::Task<void> step) {
    try {
        co_await step;
    } catch (...) {
        session_.awaitingReview = true;
        throw;
    }
}

}  // namespace vantoro
