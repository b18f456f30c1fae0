#include "native/App/fullscreen/NativeFullscreenPreimageAuthority.h"

#include "native/App/fullscreen/NativeFullscreenAuthorityFailure.h"

namespace vantoro {
namespace {

void requireAdapter(bool condition) {
    if (!condition) throw NativeFullscreenAuthorityFailure(NativeFullscreenAuthorityFailure::Case::adapter);
}

bool isNextStep(int64_t phase, int64_t next) {
    return (phase == 0 && next == 1) || (phase == 1 && next == 3) || (phase == 3 && next == 4);
}

}  // namespace

void NativeFullscreenPreimageAuthority::issue(int64_t next) {
    requireAdapter(!issued && isNextStep(phase, next));
    issued = next;
    readyObserved = false;
}

bool NativeFullscreenPreimageAuthority::validate(int64_t current, const std::optional<std::string>& preimage, bool ready) {
    if (current == phase) return preimage && *preimage == bytes;
    if (issued != current) return false;
    if (!ready) return true;
    if (!preimage || preimage->empty()) return false;
    readyObserved = true;
    return true;
}

void NativeFullscreenPreimageAuthority::confirmed(int64_t current, const std::string& preimage, bool liveMatches) {
    requireAdapter(issued == current && liveMatches && !preimage.empty() && readyObserved);
    phase = current;
    bytes = preimage;
    issued.reset();
    readyObserved = false;
}

}  // namespace vantoro
