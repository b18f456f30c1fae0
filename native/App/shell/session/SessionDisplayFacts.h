#pragma once

#include <cstdint>
#include <optional>

#include <nlohmann/json.hpp>

#include "native/App/canvas/SourcePreservingCanvasPlan.h"
#include "platform/types/Size.h"

namespace vantoro::shell {

// What the capture streams, as the viewer's display messages and the
// session's status line report it.
struct SessionDisplayFacts {
    nlohmann::ordered_json captureGeometry = nlohmann::ordered_json::object();
    // A private virtual display is held.
    bool virtualDisplay = false;
    // The windows stay on the Mac's own Spaces (no window layout of our own).
    bool nativeSpaces = false;
    // The display the capture shows; 0 before the first start.
    uint32_t display = 0;
    int64_t scale = 1;
    int64_t pixelWidth = 0;
    int64_t pixelHeight = 0;
    int64_t arrangedWindows = 0;
    bool windowLayoutLimited = false;
    bool workspacePaging = false;
    int64_t workspacePage = 0;
    int64_t workspacePageCount = 0;
    std::optional<SourcePreservingCanvasPlan> sourceCanvasPlan;
    std::optional<platform::Size> originalSourceSize;
    // The system stopped the current stream; the session must resume explicitly.
    bool requiresExplicitResume = false;

    bool operator==(const SessionDisplayFacts&) const = default;
};

}  // namespace vantoro::shell
