#include "native/App/input/NativeMagnificationEvent.h"

#include <bit>
#include <cmath>
#include <vector>

#include "platform/types/AppKitEvent.h"
#include "platform/tasks/Clock.h"
#include "platform/types/EventFlags.h"
#include "platform/mac/SyntheticEvents.h"

namespace vantoro::input::NativeMagnificationEvent {
namespace {

constexpr size_t kTailBytes = 24;
constexpr double kLargestDelta = 0.5;
constexpr double kReadBackTolerance = 0.000001;

bool acceptable(uint32_t phase, double delta, platform::Point location) {
    if (phase != 1 && phase != 2 && phase != 4 && phase != 8) return false;
    if (!std::isfinite(delta) || std::fabs(delta) > kLargestDelta) return false;
    if (delta != 0 && phase != 2) return false;
    return std::isfinite(location.x) && std::isfinite(location.y);
}

// The framework's phase bit for a pinch phase.
uint64_t appKitPhase(uint32_t phase) {
    switch (phase) {
        case 1: return 0x1;
        case 2: return 0x4;
        case 4: return 0x8;
        default: return 0x10;
    }
}

class Record {
public:
    void bytes(std::initializer_list<uint8_t> values) { data_.insert(data_.end(), values); }
    void zeros(size_t count) { data_.insert(data_.end(), count, 0); }
    void little32(uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8) data_.push_back(static_cast<uint8_t>(value >> shift));
    }
    void little64(uint64_t value) {
        for (int shift = 0; shift < 64; shift += 8) data_.push_back(static_cast<uint8_t>(value >> shift));
    }
    void big32(uint32_t value) {
        for (int shift = 24; shift >= 0; shift -= 8) data_.push_back(static_cast<uint8_t>(value >> shift));
    }
    std::vector<uint8_t> take() { return std::move(data_); }

private:
    std::vector<uint8_t> data_;
};

// The 260-byte magnify gesture record for timestamp `t`.
std::vector<uint8_t> gestureRecord(uint64_t t, uint32_t phase, double delta) {
    Record r;
    r.bytes({0x00, 0xC0, 0x10, 0x6D});
    r.little64(t);
    r.zeros(8);
    for (uint32_t value : {2u, 2u, 96u, 11u}) r.little32(value);
    r.little64(t);
    r.little32(2);
    for (uint32_t value : {0u, 0u, 0u, 0u, 35u, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 2u, 0u, 0u, 0u, 0u, 0u, 0u}) r.little32(value);
    r.little32(72);
    r.little32(1);
    r.little64(t);
    r.zeros(4);
    r.bytes({0x00, 0xFF, 0x77, 0x17});
    r.little32(1);
    r.little32(40);
    r.zeros(40);
    r.bytes({0x00, 0x01, 0x40, 0x6E});
    r.big32(8);
    r.bytes({0x00, 0x01, 0x40, 0x6F});
    r.zeros(4);
    r.bytes({0x00, 0x01, 0x40, 0x70});
    r.zeros(4);
    r.bytes({0x00, 0x01, 0x40, 0x84});
    r.big32(phase);
    r.bytes({0x00, 0x01, 0x40, 0x85});
    r.zeros(4);
    r.bytes({0x00, 0x01, 0xC0, 0x71});
    r.big32(std::bit_cast<uint32_t>(static_cast<float>(delta)));
    r.bytes({0x00, 0x01, 0xC0, 0x8B});
    r.zeros(4);
    r.bytes({0x00, 0x01, 0xC0, 0x8C});
    r.zeros(4);
    return r.take();
}

bool readsBack(const platform::SyntheticEvent& event, uint32_t phase, double delta) {
    const auto appKit = platform::SyntheticEvents::appKitEvent(event);
    return appKit && appKit->type == platform::AppKitEvent::kMagnify && appKit->phase == appKitPhase(phase) &&
           std::fabs(appKit->magnification - delta) < kReadBackTolerance;
}

}  // namespace

std::optional<platform::SyntheticEvent> make(uint32_t phase, double delta, platform::Point location) {
    if (!acceptable(phase, delta, location)) return std::nullopt;
    auto blank = platform::SyntheticEvents::createEvent();
    if (!blank) return std::nullopt;
    const uint64_t timestamp = platform::Clock::current().uptimeNanoseconds();
    blank->type = platform::EventType::gesture;
    blank->flags = platform::EventFlags::nonCoalesced;
    blank->timestamp = timestamp;
    auto data = platform::SyntheticEvents::createData(*blank);
    if (!data || data->size() < kTailBytes) return std::nullopt;
    data->resize(data->size() - kTailBytes);
    const auto record = gestureRecord(timestamp, phase, delta);
    data->insert(data->end(), record.begin(), record.end());
    auto event = platform::SyntheticEvents::createFromData(*data);
    if (!event) return std::nullopt;
    event->location = location;
    if (!readsBack(*event, phase, delta)) return std::nullopt;
    return event;
}

}  // namespace vantoro::input::NativeMagnificationEvent
