#pragma once

#include <functional>
#include <optional>

#include "native/SpacesRuntime/fullscreen/NativeFullscreenSourceFailure.h"

namespace vantoro::testing {

// The case of the failure `body` throws; nothing when it throws none.
inline std::optional<NativeFullscreenSourceFailure::Case> failureOf(const std::function<void()>& body) {
    try {
        body();
    } catch (const NativeFullscreenSourceFailure& failure) {
        return failure.value();
    }
    return std::nullopt;
}

}  // namespace vantoro::testing
