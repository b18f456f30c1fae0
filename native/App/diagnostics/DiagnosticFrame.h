#pragma once

#include <cstdint>
#include <optional>

#include <nlohmann/json.hpp>

#include "native/SpacesRuntime/capcut/DiagnosticRect.h"
#include "platform/encoding/JsonRecord.h"
#include "platform/screencapture/CaptureSample.h"

namespace vantoro {

// The numeric state of one captured screen sample: its frame status, the
// size of its picture and the frame-info attachments that describe where the
// content sits. Optional fields are absent when the sample lacks them.
struct DiagnosticFrame {
    int64_t status = -1;
    std::optional<int64_t> bufferWidth;
    std::optional<int64_t> bufferHeight;
    std::optional<DiagnosticRect> contentRect;
    std::optional<double> contentScale;
    std::optional<double> scaleFactor;

    bool operator==(const DiagnosticFrame&) const = default;

    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        visit("status", self.status);
        visit("bufferWidth", self.bufferWidth);
        visit("bufferHeight", self.bufferHeight);
        visit("contentRect", self.contentRect);
        visit("contentScale", self.contentScale);
        visit("scaleFactor", self.scaleFactor);
    }

    // The sample's frame as the attachments and image buffer describe it.
    static DiagnosticFrame of(const platform::CaptureSample& sample);
    // Finite values within the evidence ranges (the status takes no part).
    bool finite() const;
    // Every present field; absent ones are left out.
    nlohmann::ordered_json toJson() const;
    // Absent or null optional keys read as absent; unknown keys are ignored.
    static DiagnosticFrame fromJson(const nlohmann::json& json);
};

}  // namespace vantoro
