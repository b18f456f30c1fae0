#include "native/App/audio/AudioMuteTarget.h"

#include <functional>

#include "platform/encoding/JsonFields.h"

namespace vantoro {

std::strong_ordering AudioMuteTarget::operator<=>(const AudioMuteTarget& other) const {
    if (const auto byId = id <=> other.id; byId != 0) return byId;
    return uid.compare(other.uid) <=> 0;
}

bool AudioMuteTarget::usableUID(const std::string& uid) { return !uid.empty() && uid.size() <= maximumUIDBytes; }

void to_json(nlohmann::json& json, const AudioMuteTarget& target) { json = {{"id", target.id}, {"uid", target.uid}}; }

void from_json(const nlohmann::json& json, AudioMuteTarget& target) {
    target.id = platform::JsonFields::uint32(json.at("id"));
    json.at("uid").get_to(target.uid);
}

}  // namespace vantoro

size_t std::hash<vantoro::AudioMuteTarget>::operator()(const vantoro::AudioMuteTarget& target) const noexcept {
    return std::hash<uint32_t>{}(target.id) * 31 + std::hash<std::string>{}(target.uid);
}
