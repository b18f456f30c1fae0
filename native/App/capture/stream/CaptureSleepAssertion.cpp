#include "native/App/capture/stream/CaptureSleepAssertion.h"

#include "platform/mac/PowerManagement.h"

namespace vantoro {

void CaptureSleepAssertion::take() {
    id_ = platform::PowerManagement::createAssertion(platform::PowerManagement::kPreventUserIdleSystemSleep, name).id;
}

void CaptureSleepAssertion::release() {
    if (id_ == 0) return;
    // Whatever the power manager answers, this stream no longer holds it.
    platform::PowerManagement::releaseAssertion(id_);
    id_ = 0;
}

}  // namespace vantoro
