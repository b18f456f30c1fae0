#pragma once

namespace vantoro {

// What a capture stop may leave in place. The flags only ever narrow when
// stops meet: the merge keeps a flag only when both sides keep it, and the
// Spaces session is never kept without the private display it belongs to.
struct CaptureStopRequest {
    // Keep the private virtual display (the owned display) in place.
    bool keepVirtual = false;
    // Keep the Spaces session of the owned display.
    bool keepSession = false;
    // Leave the Mac's own audio output muted.
    bool keepLocalAudioMuted = false;

    // Keeps everything: what a coordinator wants before any stop asked.
    static CaptureStopRequest keepingAll() { return {true, true, true}; }
    // Keeps nothing but, as asked, the local audio mute.
    static CaptureStopRequest full(bool keepLocalAudioMuted) { return {false, false, keepLocalAudioMuted}; }

    // The field-wise AND, with `keepSession` only beside the merged `keepVirtual`.
    CaptureStopRequest merged(const CaptureStopRequest& other) const;

    bool operator==(const CaptureStopRequest&) const = default;
};

}  // namespace vantoro
