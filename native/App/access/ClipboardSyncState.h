#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/encoding/Sha256.h"

namespace vantoro {

// What the Mac-to-browser clipboard sync remembers between two looks at the
// pasteboard, and the rule that turns one pasteboard change into at most one
// "clipboard-text" message. The sequence counts over the whole run, across
// sessions; the digest only within one start, so a new session gets the
// same text again.
struct ClipboardSyncState {
    static constexpr size_t maxTextUnits = 4096;  // UTF-16 code units
    static constexpr size_t maxMessageBytes = 12'000;
    static constexpr int64_t maxSequence = 9'007'199'254'740'991;  // 2^53 - 1: exact in the viewer's numbers

    using Read = std::function<std::optional<std::string>()>;

    std::string session;  // empty while the sync is stopped
    int64_t changeCount = 0;
    int64_t sequence = 0;
    std::optional<platform::Sha256::Digest> lastDigest;

    // The next message for the pasteboard at `count`, or nothing. A change
    // is consumed whether or not it yields a message; `read` is asked only
    // for a change not seen before.
    std::optional<std::vector<uint8_t>> changed(int64_t count, const Read& read);

    bool operator==(const ClipboardSyncState&) const = default;
};

}  // namespace vantoro
