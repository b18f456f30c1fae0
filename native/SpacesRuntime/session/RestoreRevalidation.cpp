#include "native/SpacesRuntime/session/RestoreRevalidation.h"

#include <chrono>

#include "native/SpacesRuntime/model/NativeSpaceFailure.h"
#include "platform/tasks/Clock.h"

namespace vantoro::RestoreRevalidation {

namespace {

void requireValid(const RestoreAuthority::Valid& valid) {
    NativeSpaceFailure::require(valid(), NativeSpaceFailure::Case::cancelled);
}

}  // namespace

QCoro::Task<void> beforeEffect(RestoreRouting::BeforeEffect check, RestoreAuthority::Valid valid,
                               platform::CancellationToken cancellation) {
    if (!check) co_return;
    requireValid(valid);
    check();
    co_await platform::Clock::current().pause(std::chrono::milliseconds(1), cancellation);
    requireValid(valid);
    check();
    requireValid(valid);
}

}  // namespace vantoro::RestoreRevalidation
