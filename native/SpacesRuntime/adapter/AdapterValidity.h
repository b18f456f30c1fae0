#pragma once

#include <functional>

#include "native/SpacesRuntime/model/NativeSpaceFailure.h"
#include "platform/tasks/CancellationToken.h"

namespace vantoro {

// The test every adapter effect repeats after each resumption: the caller
// still allows the operation and its task is not cancelled.
namespace AdapterValidity {

inline bool proceeds(const std::function<bool()>& valid, const platform::CancellationToken& cancellation) {
    return !cancellation.isCancelled() && valid();
}

// NativeSpaceFailure `cancelled` unless the operation may proceed.
inline void require(const std::function<bool()>& valid, const platform::CancellationToken& cancellation) {
    if (!proceeds(valid, cancellation)) throw NativeSpaceFailure(NativeSpaceFailure::Case::cancelled);
}

}  // namespace AdapterValidity
}  // namespace vantoro
