#pragma once

#include <QCoro/QCoroTask>

#include "native/SpacesRuntime/session/RestoreAuthority.h"
#include "native/SpacesRuntime/session/RestoreRouting.h"
#include "platform/tasks/CancellationToken.h"

namespace vantoro {

// The last word of a restore's caller before each restore effect: without a
// check nothing is asked and nothing waits; otherwise the check must pass
// twice, 1 ms apart, with `valid` holding before, between and after
// (NativeSpaceFailure::cancelled when it does not). The check's own error and
// a cancelled pause are thrown as they are.
namespace RestoreRevalidation {

QCoro::Task<void> beforeEffect(RestoreRouting::BeforeEffect check, RestoreAuthority::Valid valid,
                               platform::CancellationToken cancellation);

}  // namespace RestoreRevalidation
}  // namespace vantoro
