#include "native/App/canvas/DesktopAdaptation.h"

#include <utility>
#include <vector>

#include "native/App/canvas/DesktopRoute.h"
#include "native/App/pairing/MacError.h"
#include "native/SpacesRuntime/fullscreen/NativeFullscreenSourceFailure.h"
#include "native/bridge/VTDesktopAdapter.h"
#include "platform/tasks/Clock.h"

namespace vantoro {

DesktopAdaptation::DesktopAdaptation(VTDesktopAdapter& adapter, Hooks hooks, Ownership ownership,
                                     platform::CancellationToken token)
    : adapter_(adapter), hooks_(std::move(hooks)), ownership_(ownership), token_(std::move(token)) {}

QCoro::Task<int> DesktopAdaptation::adaptDesktop(VTDesktopAdapter& adapter, uint64_t width, uint64_t height, int scale,
                                                 Hooks hooks, Ownership ownership, platform::CancellationToken token) {
    DesktopAdaptation adaptation(adapter, std::move(hooks), ownership, std::move(token));
    co_return co_await adaptation.adapt(width, height, scale);
}

std::optional<int> DesktopAdaptation::interrupted() const {
    token_.checkCancellation();
    if (!hooks_.stillValid()) throw platform::CancellationError();
    if (hooks_.mayContinue()) return std::nullopt;
    const auto route = currentDesktopRoute(adapter_);
    if (!route) throw MacError::message(kNotAdaptedText);
    return route->scale;
}

void DesktopAdaptation::afterEffect() const {
    if (ownership_ == Ownership::protectedFullscreenSource && !adapter_.nativeFullscreenOwnedPreimageMatches()) {
        throw NativeFullscreenSourceFailure(NativeFullscreenSourceFailure::Case::changed);
    }
    hooks_.recordOwned();
}

QCoro::Task<int> DesktopAdaptation::adapt(uint64_t width, uint64_t height, int scale) {
    const std::vector<int> candidates = scale == 2 ? std::vector<int>{2, 1} : std::vector<int>{1};
    for (const int candidate : candidates) {
        if (const auto routeScale = interrupted()) co_return *routeScale;
        hooks_.beforeEffect();
        const bool adapted = co_await adapter_.adaptWithWidth(width, height, candidate);
        if (!adapted) throw MacError::message(kNotAdaptedText);
        afterEffect();
        for (int attempt = 0; attempt < kSettleAttempts; ++attempt) {
            co_await platform::Clock::current().pause(kSettlePause, token_);
            if (const auto routeScale = interrupted()) co_return *routeScale;
            hooks_.beforeEffect();
            const bool settled = adapter_.settleWithWidth(width, height, candidate);
            afterEffect();
            if (settled) co_return candidate;
        }
    }
    throw MacError::message(kNotAdaptedText);
}

}  // namespace vantoro
