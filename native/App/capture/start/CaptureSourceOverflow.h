#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "native/App/activelayout/SourceOverflowBaseline.h"

namespace vantoro {

// The source overflow baseline of one capture: a capture start takes it of
// an app layout that must stay whole, the stream start binds it to the
// capture and the displays it holds for, and the canvas monitor judges the
// running capture's readings against it. Made by the start that takes the
// baseline and ended by the next stop or start, so a baseline never
// outlives the capture it was taken for.
class CaptureSourceOverflow {
public:
    using LiveScope = SourceOverflowBaseline::LiveScope;

    explicit CaptureSourceOverflow(SourceOverflowBaseline baseline, std::optional<LiveScope> scope = std::nullopt)
        : baseline_(std::move(baseline)), scope_(std::move(scope)) {}

    const SourceOverflowBaseline& baseline() const { return baseline_; }
    // The capture it holds for; nothing until the stream starts.
    const std::optional<LiveScope>& scope() const { return scope_; }
    // The stream of `generation` captures `surface` (`surfaceUUID`): the
    // baseline holds for that capture of the baseline's physical display alone.
    void bindStream(int64_t generation, uint32_t surface, std::string surfaceUUID) {
        const auto& binding = baseline_.binding();
        scope_ = LiveScope{generation, binding.physical, binding.physicalUUID, surface, std::move(surfaceUUID)};
    }

private:
    SourceOverflowBaseline baseline_;
    std::optional<LiveScope> scope_;
};

}  // namespace vantoro
