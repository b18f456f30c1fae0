#include "native/App/fullscreen/NativeFullscreenAuthorityFailure.h"

#include "platform/types/GenericErrorDescription.h"

namespace vantoro {

NativeFullscreenAuthorityFailure::NativeFullscreenAuthorityFailure(Case value)
    : value_(value), description_(platform::genericErrorDescription(kTypeName, static_cast<int64_t>(value))) {}

std::optional<NativeFullscreenAuthorityFailure> NativeFullscreenAuthorityFailure::fromRawValue(int64_t raw) {
    if (raw < static_cast<int64_t>(Case::generation) || raw > static_cast<int64_t>(Case::occupancy)) return std::nullopt;
    return NativeFullscreenAuthorityFailure(static_cast<Case>(raw));
}

}  // namespace vantoro
