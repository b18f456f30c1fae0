#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vantoro {

// The canvas the canvas monitor wants for the app in front: the wanted canvas,
// the source window it was measured on, and the minimum size in points a
// compatibility app needs.
struct CaptureCanvasIntent {
    // The raw values are part of the policy key.
    enum class Mode : int64_t { readable = 0, compatible = 1 };

    Mode mode = Mode::readable;
    int64_t width = 0;
    int64_t height = 0;
    int64_t scale = 0;
    int32_t pid = 0;
    uint64_t birth = 0;
    uint32_t window = 0;
    int64_t minimumWidth = 0;
    int64_t minimumHeight = 0;
    uint64_t space = 0;

    bool operator==(const CaptureCanvasIntent&) const = default;

    // The mode with this raw value; nothing for any other value.
    static std::optional<Mode> modeOf(int64_t rawValue);

    // Mode, width, height, scale and the minimum size, in decimal, joined by
    // ":": equal keys mean the same canvas whatever window asked for it.
    std::string policyKey() const;
};

}  // namespace vantoro
