#include "native/App/audio/AudioMuteRecord.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "platform/encoding/DecodingError.h"
#include "platform/encoding/JsonFields.h"

namespace vantoro {
namespace {

using Phase = AudioMuteRecord::Phase;

constexpr std::array<std::pair<Phase, const char*>, 9> kPhaseNames{{
    {Phase::observed, "observed"},
    {Phase::muteArmed, "muteArmed"},
    {Phase::muted, "muted"},
    {Phase::restoreArmed, "restoreArmed"},
    {Phase::restored, "restored"},
    {Phase::unchanged, "unchanged"},
    {Phase::ownerChanged, "ownerChanged"},
    {Phase::notIssued, "notIssued"},
    {Phase::held, "held"},
}};

}  // namespace

bool AudioMuteRecord::meetsEntryCondition() const {
    const auto is = [&](uint32_t value) { return observed && *observed == value; };
    switch (phase) {
        case Phase::observed:
        case Phase::muteArmed:
        case Phase::notIssued: return is(original);
        case Phase::muted: return is(1);
        case Phase::restoreArmed: return original == 0 && is(1);
        case Phase::restored: return original == 0 && is(0);
        case Phase::unchanged: return original == 1 && is(1);
        case Phase::ownerChanged: return is(0);
        case Phase::held: return true;
    }
    return false;
}

bool AudioMuteRecord::allows(Phase next) const {
    switch (phase) {
        case Phase::observed: return next == Phase::notIssued || next == (original == 0 ? Phase::muteArmed : Phase::muted);
        case Phase::muteArmed: return next == Phase::muted || next == Phase::held;
        case Phase::muted:
            return next == Phase::restoreArmed || next == Phase::unchanged || next == Phase::ownerChanged || next == Phase::held;
        case Phase::restoreArmed: return next == Phase::restored || next == Phase::held;
        default: return false;
    }
}

bool AudioMuteRecord::settledCleanly() const {
    if (!observed) return false;
    switch (phase) {
        case Phase::restored: return original == 0 && *observed == 0;
        case Phase::unchanged: return original == 1 && *observed == 1;
        case Phase::ownerChanged: return *observed == 0;
        case Phase::notIssued: return *observed == original && original <= 1;
        default: return false;
    }
}

std::vector<AudioMuteRecord> AudioMuteRecord::sorted(std::vector<AudioMuteRecord> records) {
    std::ranges::stable_sort(records, {}, &AudioMuteRecord::target);
    return records;
}

platform::JsonFields::OrderedJson AudioMuteRecord::toJson() const { return nlohmann::json(*this); }

AudioMuteRecord AudioMuteRecord::fromJson(const platform::JsonFields::Json& json) { return json.get<AudioMuteRecord>(); }

void to_json(nlohmann::json& json, Phase phase) {
    for (const auto& [value, name] : kPhaseNames) {
        if (value == phase) json = name;
    }
}

void from_json(const nlohmann::json& json, Phase& phase) {
    const auto name = platform::JsonFields::string(json);
    for (const auto& [value, candidate] : kPhaseNames) {
        if (name == candidate) {
            phase = value;
            return;
        }
    }
    throw platform::DecodingError("An audio mute phase is unknown: \"" + name + "\".");
}

void to_json(nlohmann::json& json, const AudioMuteRecord& record) {
    json = {{"target", record.target}, {"original", record.original}, {"phase", record.phase}};
    if (record.observed) json["observed"] = *record.observed;
}

void from_json(const nlohmann::json& json, AudioMuteRecord& record) {
    json.at("target").get_to(record.target);
    record.original = platform::JsonFields::uint32(json.at("original"));
    json.at("phase").get_to(record.phase);
    record.observed.reset();
    if (json.contains("observed")) record.observed = platform::JsonFields::uint32(json["observed"]);
}

}  // namespace vantoro
