#include "native/SpacesRuntime/reviews/NativeDesktopVisitReviewInputGuard.h"

#include "native/SpacesRuntime/model/NativeSpaceFailure.h"
#include "platform/mac/EventMonitors.h"

namespace vantoro::NativeDesktopVisitReview {

std::shared_ptr<InputGuard> InputGuard::install() {
    std::shared_ptr<InputGuard> guard(new InputGuard());
    const std::weak_ptr<InputGuard> weak = guard;
    const auto count = [weak](const platform::InputEvent&) {
        if (const auto held = weak.lock()) ++held->epoch_;
    };
    guard->local_ = platform::EventMonitors::addLocal(kLocalInputMask, count);
    guard->global_ = platform::EventMonitors::addGlobal(kLocalInputMask, count);
    if (!guard->local_ || !guard->global_) {
        guard->finish();
        throw NativeSpaceFailure(NativeSpaceFailure::Case::unsupported);
    }
    return guard;
}

void InputGuard::finish() {
    if (local_) platform::EventMonitors::remove(*local_);
    if (global_) platform::EventMonitors::remove(*global_);
    local_.reset();
    global_.reset();
}

}  // namespace vantoro::NativeDesktopVisitReview
