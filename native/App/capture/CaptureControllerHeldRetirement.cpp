#include <utility>

#include "native/App/capture/CaptureController.h"
#include "native/SpacesRuntime/NativeFullscreenAutomaticRetirement.h"

namespace vantoro {

bool CaptureController::idleForRetirement(int64_t generation) const {
    return generation_ == generation && idleIgnoring({CaptureActivity::ownedDisplaySession});
}

QCoro::Task<void> CaptureController::reconcileRetiredNativeDisplay() {
    const int64_t generation = generation_;
    const auto idle = [this, generation] { return idleForRetirement(generation); };
    if (!idle()) co_return;
    auto retirement = NativeFullscreenAutomaticRetirement::reconcileAll(idle);
    co_await std::move(retirement);
}

}  // namespace vantoro
