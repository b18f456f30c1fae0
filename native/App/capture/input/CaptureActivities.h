#pragma once

#include <cstdint>
#include <initializer_list>

#include "native/App/capture/input/CaptureActivity.h"

namespace vantoro {

// A set of the capture controller's activities.
class CaptureActivities {
public:
    constexpr CaptureActivities() = default;
    constexpr CaptureActivities(std::initializer_list<CaptureActivity> activities) {
        for (const auto activity : activities) add(activity);
    }

    constexpr void add(CaptureActivity activity) { bits_ |= bit(activity); }
    constexpr bool contains(CaptureActivity activity) const { return (bits_ & bit(activity)) != 0; }
    constexpr bool empty() const { return bits_ == 0; }
    // These activities without any of `ignored`.
    constexpr CaptureActivities without(CaptureActivities ignored) const {
        CaptureActivities rest;
        rest.bits_ = bits_ & ~ignored.bits_;
        return rest;
    }

    bool operator==(const CaptureActivities&) const = default;

private:
    static constexpr uint32_t bit(CaptureActivity activity) { return uint32_t{1} << static_cast<uint32_t>(activity); }

    uint32_t bits_ = 0;
};

}  // namespace vantoro
