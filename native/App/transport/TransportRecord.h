#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vantoro {

// The framing of everything the application sends the helper after the
// configuration line: a 13-byte header (kind, payload length as big-endian
// unsigned 32-bit, presentation time as big-endian signed 64-bit) followed by
// the payload. Every JSON kind carries one compact object without a line feed.
struct TransportRecord {
    enum Kind : uint8_t {
        video = 1,          // one H.264 Annex-B access unit; time in microseconds
        audio = 2,          // one Opus packet; time 0
        displayReady = 3,   // "display-ready"
        inputResult = 4,    // "input-result"
        appMessage = 5,     // "front-app", "mac-screen-state", "input-focus", ...
        clipboardText = 6,  // "clipboard-text"
        offerRetained = 8,  // "offer-retained"; kind 7 is not used
    };

    static constexpr size_t headerSize = 13;

    static std::array<uint8_t, headerSize> header(uint8_t kind, uint32_t payloadLength, int64_t presentationTime);
    // Kinds 1 and 2: gated by the media fence and the queue limits.
    static bool isMedia(uint8_t kind) { return kind == video || kind == audio; }
};

}  // namespace vantoro
