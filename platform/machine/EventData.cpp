#include "platform/machine/EventData.h"

#include <algorithm>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/machine/GestureRecord.h"

namespace vantoro::sim::EventData {
namespace {

constexpr char kMagic[] = {'V', 'T', 'E', 'V'};
constexpr size_t kHeaderBytes = 8;

nlohmann::json body(const platform::SyntheticEvent& event) {
    nlohmann::json fields = nlohmann::json::array();
    for (const auto& [field, value] : event.fields) fields.push_back({field, value});
    return {{"type", static_cast<uint32_t>(event.type)},
            {"x", event.location.x},
            {"y", event.location.y},
            {"flags", event.flags},
            {"timestamp", event.timestamp},
            {"button", static_cast<uint32_t>(event.button)},
            {"keyCode", event.keyCode},
            {"text", std::vector<uint16_t>(event.text.begin(), event.text.end())},
            {"wheel1", event.wheel1},
            {"wheel2", event.wheel2},
            {"fields", fields}};
}

platform::SyntheticEvent fromBody(const nlohmann::json& json) {
    platform::SyntheticEvent event;
    event.type = static_cast<platform::EventType>(json.at("type").get<uint32_t>());
    event.location = {json.at("x").get<double>(), json.at("y").get<double>()};
    event.flags = json.at("flags").get<uint64_t>();
    event.timestamp = json.at("timestamp").get<uint64_t>();
    event.button = static_cast<platform::MouseButton>(json.at("button").get<uint32_t>());
    event.keyCode = json.at("keyCode").get<uint16_t>();
    const auto units = json.at("text").get<std::vector<uint16_t>>();
    event.text.assign(units.begin(), units.end());
    event.wheel1 = json.at("wheel1").get<int32_t>();
    event.wheel2 = json.at("wheel2").get<int32_t>();
    for (const auto& field : json.at("fields")) event.fields[field.at(0).get<uint32_t>()] = field.at(1).get<int64_t>();
    return event;
}

uint32_t littleEndian(const std::vector<uint8_t>& bytes, size_t at) {
    return uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8 | uint32_t{bytes[at + 2]} << 16 | uint32_t{bytes[at + 3]} << 24;
}

}  // namespace

std::vector<uint8_t> flatten(const platform::SyntheticEvent& event) {
    const std::string json = body(event).dump();
    std::vector<uint8_t> bytes(std::begin(kMagic), std::end(kMagic));
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(json.size() >> shift));
    bytes.insert(bytes.end(), json.begin(), json.end());
    if (event.gesture.empty()) {
        bytes.insert(bytes.end(), kTailBytes, 0);
    } else {
        bytes.insert(bytes.end(), event.gesture.begin(), event.gesture.end());
    }
    return bytes;
}

std::optional<platform::SyntheticEvent> restore(const std::vector<uint8_t>& bytes) {
    if (bytes.size() < kHeaderBytes || !std::equal(std::begin(kMagic), std::end(kMagic), bytes.begin())) return std::nullopt;
    const size_t length = littleEndian(bytes, 4);
    if (bytes.size() - kHeaderBytes < length) return std::nullopt;
    const auto bodyEnd = bytes.begin() + static_cast<std::ptrdiff_t>(kHeaderBytes + length);
    platform::SyntheticEvent event;
    try {
        event = fromBody(nlohmann::json::parse(bytes.begin() + kHeaderBytes, bodyEnd));
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
    const std::vector<uint8_t> tail(bodyEnd, bytes.end());
    if (tail.size() == kTailBytes && std::all_of(tail.begin(), tail.end(), [](uint8_t byte) { return byte == 0; })) {
        return event;
    }
    if (tail.size() != GestureRecord::kBytes || tail[0] != 0x00 || tail[1] != 0xC0) return std::nullopt;
    event.gesture = tail;
    return event;
}

}  // namespace vantoro::sim::EventData
