#include "platform/machine/AppKitReading.h"

#include "platform/machine/GestureRecord.h"

namespace vantoro::sim::AppKitReading {
namespace {

// The framework's phase bit of a gesture record's phase; 0 for any other.
uint64_t phaseBit(uint32_t phase) {
    switch (phase) {
        case 1: return 0x1;
        case 2: return 0x4;
        case 4: return 0x8;
        case 8: return 0x10;
        default: return 0;
    }
}

}  // namespace

platform::AppKitEvent read(const platform::SyntheticEvent& event) {
    if (event.type != platform::EventType::gesture) return {static_cast<uint32_t>(event.type), 0, 0};
    const auto record = GestureRecord::decode(event.gesture);
    if (!record || record->gesture != GestureRecord::kMagnify) return {platform::AppKitEvent::kGesture, 0, 0};
    return {platform::AppKitEvent::kMagnify, phaseBit(record->phase), record->magnification};
}

}  // namespace vantoro::sim::AppKitReading
