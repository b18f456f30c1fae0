#pragma once

#include <cstdint>

#include <nlohmann/json.hpp>

namespace vantoro {

// The canvas a session's display request asks for, in pixels at a scale of
// 1 or 2, and whether it asks for the private display. The size is clamped
// to 640...3840 by 360...3840 and its shorter side to 2160, then aligned down
// to a multiple of twice the scale (even at scale 1, a multiple of 4 at 2).
struct CaptureCanvasRequest {
    int64_t width = 1920;
    int64_t height = 1080;
    int64_t scale = 1;
    // Only a JSON true counts.
    bool wantsVirtual = false;

    bool operator==(const CaptureCanvasRequest&) const = default;

    // Reads "width", "height" (integers; 1920 and 1080 otherwise), "scale"
    // (2, anything else 1) and "virtual"; other keys are ignored.
    static CaptureCanvasRequest from(const nlohmann::json& request);
};

}  // namespace vantoro
