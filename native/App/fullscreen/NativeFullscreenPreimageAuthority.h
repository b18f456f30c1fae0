#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vantoro {

// The capture stop's bookkeeping over the desktop adapter's native restore
// phases during one display teardown: the phase may move only 0 to 1, 1 to 3
// and 3 to 4, each step asked for once (`issue`), seen ready (`validate`) and
// then confirmed with a fresh display preimage (`confirmed`). The stop's
// closures share one value for the whole teardown.
struct NativeFullscreenPreimageAuthority {
    // The last confirmed adapter phase.
    int64_t phase = 0;
    // The owned display's preimage that belongs to `phase` (JSON bytes);
    // first the one the teardown binding recorded.
    std::string bytes;
    // The phase asked of the adapter and not yet confirmed.
    std::optional<int64_t> issued;
    // The adapter was seen ready in the issued phase with a preimage.
    bool readyObserved = false;

    // Asks for `next`, the step after `phase`, when nothing is pending;
    // NativeFullscreenAuthorityFailure::adapter otherwise, changing nothing.
    void issue(int64_t next);
    // Judges one reading of the adapter (its phase `current`, its preimage, and
    // its readiness in that phase): in the confirmed phase the preimage must be
    // the confirmed one; in the issued phase an adapter not yet ready passes,
    // and a ready one passes with a preimage, which is noted as seen ready;
    // any other phase fails.
    bool validate(int64_t current, const std::optional<std::string>& preimage, bool ready);
    // Accepts the issued phase `current` once it was seen ready, the live
    // preimage still matches and `preimage` is not empty: it becomes the
    // confirmed phase and preimage. NativeFullscreenAuthorityFailure::adapter
    // otherwise, changing nothing.
    void confirmed(int64_t current, const std::string& preimage, bool liveMatches);

    bool operator==(const NativeFullscreenPreimageAuthority&) const = default;
};

}  // namespace vantoro
