#include "native/App/audio/AudioGuardReadiness.h"

#include <limits>

#include <nlohmann/json.hpp>

#include "platform/encoding/JsonReader.h"

namespace vantoro {

bool AudioGuardReadiness::receive(const std::vector<uint8_t>& chunk) {
    std::string line;
    {
        std::lock_guard guard(lock_);
        buffer_.append(chunk.begin(), chunk.end());
        line = buffer_;
    }
    if (chunk.empty() || line.size() > maximumLineBytes) {
        decide(std::nullopt);
        return true;
    }
    if (line.find('\n') == std::string::npos) return false;
    decide(decode(line));
    return true;
}

void AudioGuardReadiness::expire() { decide(std::nullopt); }

std::optional<std::optional<AudioGuardReadiness::Ready>> AudioGuardReadiness::result() const {
    std::lock_guard guard(lock_);
    if (!finished_) return std::nullopt;
    return ready_;
}

void AudioGuardReadiness::decide(std::optional<Ready> ready) {
    std::lock_guard guard(lock_);
    if (finished_) return;
    finished_ = true;
    ready_ = std::move(ready);
    awaited_.release();
}

std::optional<AudioGuardReadiness::Ready> AudioGuardReadiness::decode(const std::string& line) {
    try {
        const auto object = platform::JsonReader::parse(line);
        if (!object.is_object()) return std::nullopt;
        const auto& muted = object.at("muted");
        const auto& session = object.at("session");
        const auto& pid = object.at("pid");
        const auto& birth = object.at("birth");
        if (!muted.is_boolean() || !session.is_string() || !pid.is_number_integer() || !birth.is_number_unsigned()) {
            return std::nullopt;
        }
        const auto pidValue = pid.get<int64_t>();
        if (pidValue < std::numeric_limits<int32_t>::min() || pidValue > std::numeric_limits<int32_t>::max()) {
            return std::nullopt;
        }
        return Ready{muted.get<bool>(), session.get<std::string>(), static_cast<int32_t>(pidValue), birth.get<uint64_t>()};
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

}  // namespace vantoro
