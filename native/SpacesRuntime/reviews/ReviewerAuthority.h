#pragma once

#include <cstdint>
#include <optional>

#include "native/SpacesRuntime/model/LocalSpaceAuthority.h"

namespace vantoro {

// The local authority a review, retirement or review-authorised restoration
// records and acts under: the reviewing process's own start epoch as the
// generation, and input epoch 0.
namespace ReviewerAuthority {

// The authority of the process `pid` ({start epoch, 0}); nothing when its
// start epoch cannot be read (0).
std::optional<LocalSpaceAuthority> ofProcess(int32_t pid);

// The authority of this process; nothing when its start epoch cannot be read.
std::optional<LocalSpaceAuthority> ofThisProcessIfKnown();

// The authority of this process; throws `refusal` (the error the calling
// operation names for it) when its start epoch cannot be read.
template <typename Failure>
LocalSpaceAuthority ofThisProcess(Failure refusal) {
    const auto authority = ofThisProcessIfKnown();
    if (!authority) throw refusal;
    return *authority;
}

}  // namespace ReviewerAuthority
}  // namespace vantoro
