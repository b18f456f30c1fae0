#pragma once

#include <cstdint>
#include <variant>

#include "native/SpacesRuntime/fullscreen/NativeFullscreenAdaptationPreparation.h"
#include "native/SpacesRuntime/fullscreen/NativeFullscreenNavigationToken.h"
#include "native/SpacesRuntime/ledger/NativeFullscreenSource.h"
#include "native/SpacesRuntime/model/LocalSpaceAuthority.h"

namespace vantoro {

// How a fullscreen source is brought back at capture stop: from the token of
// its preservation, or, when the capture was interrupted after an adaptation
// and before the source was preserved, from that adaptation's preparation.
// Exactly one of the two is carried.
struct NativeFullscreenReturnPlan {
    using Basis = std::variant<NativeFullscreenNavigationToken, NativeFullscreenAdaptationPreparation>;

    NativeFullscreenSource source;
    Basis basis;
    LocalSpaceAuthority local;  // the authority the plan was made under
    uint32_t physical = 0;
    uint32_t virtualDisplay = 0;
    uint32_t captured = 0;

    const NativeFullscreenNavigationToken* token() const { return std::get_if<NativeFullscreenNavigationToken>(&basis); }
    const NativeFullscreenAdaptationPreparation* interrupted() const {
        return std::get_if<NativeFullscreenAdaptationPreparation>(&basis);
    }

    bool operator==(const NativeFullscreenReturnPlan&) const = default;
};

}  // namespace vantoro
