#include "native/App/audio/LocalAudioSilencer.h"

#include <algorithm>

#include "native/App/audio/AudioMuteHistory.h"

namespace vantoro {
namespace {

using Phase = AudioMuteRecord::Phase;
using SilencerCase = LocalAudioSilencerFailure::Case;

// At most 16 distinct targets with distinct ids and usable UIDs.
bool acceptable(const std::vector<AudioMuteTarget>& targets) {
    if (targets.empty() || targets.size() > AudioMuteHistory::maximumRecords) return false;
    std::set<uint32_t> ids;
    for (const auto& target : targets) {
        if (!ids.insert(target.id).second || !AudioMuteTarget::usableUID(target.uid)) return false;
    }
    return true;
}

}  // namespace

void LocalAudioSilencer::silence() {
    if (finished_ || poisoned_) throw LocalAudioSilencerFailure(SilencerCase::held);
    auto targets = access_.targets();
    if (!acceptable(targets)) throw LocalAudioSilencerFailure(SilencerCase::unavailable);
    std::ranges::sort(targets);
    if (!started_) {
        muteFirst(targets);
    } else {
        recheck(targets);
    }
}

void LocalAudioSilencer::muteFirst(const std::vector<AudioMuteTarget>& targets) {
    started_ = true;
    initial_ = std::set<AudioMuteTarget>(targets.begin(), targets.end());
    for (const auto& target : targets) mute(target);
}

void LocalAudioSilencer::mute(const AudioMuteTarget& target) {
    const auto original = readValue(target);
    if (!original) throw LocalAudioSilencerFailure(SilencerCase::unavailable);
    owned_[target] = AudioMuteRecord{target, *original, Phase::observed, *original};
    save("original-mute-observed");
    if (*original == 1) {
        change(target, Phase::muted, 1, "already-muted-no-write");
        return;
    }
    change(target, Phase::muteArmed, 0, "mute-write-armed");
    const bool written = access_.write(target, 1);
    const auto readBack = access_.read(target);
    if (written && readBack == 1u) {
        change(target, Phase::muted, 1, "mute-write-confirmed");
        return;
    }
    change(target, Phase::held, readBack, "mute-write-unconfirmed");
    throw LocalAudioSilencerFailure(SilencerCase::held);
}

void LocalAudioSilencer::recheck(const std::vector<AudioMuteTarget>& targets) {
    if (std::set<AudioMuteTarget>(targets.begin(), targets.end()) != initial_) {
        save("output-route-changed");
        throw LocalAudioSilencerFailure(SilencerCase::ownerChanged);
    }
    for (const auto& record : records()) {
        if (record.phase != Phase::muted) throw LocalAudioSilencerFailure(SilencerCase::held);
        const auto value = readValue(record.target);
        if (!value) {
            change(record.target, Phase::held, std::nullopt, "mute-verification-unavailable");
            throw LocalAudioSilencerFailure(SilencerCase::held);
        }
        if (*value == 0) {
            change(record.target, Phase::ownerChanged, 0, "owner-mute-change-preserved");
            throw LocalAudioSilencerFailure(SilencerCase::ownerChanged);
        }
    }
}

bool LocalAudioSilencer::restore() {
    finished_ = true;
    if (poisoned_) throw LocalAudioSilencerFailure(SilencerCase::held);
    for (auto& [target, record] : owned_) {
        if (!record.settledCleanly()) restore(record);
    }
    return clean();
}

void LocalAudioSilencer::restore(AudioMuteRecord& record) {
    const auto& target = record.target;
    if (record.phase == Phase::observed) {
        change(target, Phase::notIssued, record.observed, "mute-not-issued");
        return;
    }
    if (record.phase != Phase::muted) return;
    const auto value = readValue(target);
    if (!value) {
        change(target, Phase::held, std::nullopt, "restore-identity-or-read-unavailable");
    } else if (*value == 0) {
        change(target, Phase::ownerChanged, 0, "owner-mute-change-preserved");
    } else if (record.original == 1) {
        change(target, Phase::unchanged, 1, "original-muted-no-write");
    } else {
        const uint32_t original = record.original;
        change(target, Phase::restoreArmed, 1, "restore-write-armed");
        const bool written = access_.write(target, original);
        const auto readBack = access_.read(target);
        if (written && readBack == original) {
            change(target, Phase::restored, original, "restore-write-confirmed");
        } else {
            change(target, Phase::held, readBack, "restore-write-unconfirmed");
        }
    }
}

bool LocalAudioSilencer::clean() const {
    return !poisoned_ && std::ranges::all_of(owned_, [](const auto& entry) { return entry.second.settledCleanly(); });
}

void LocalAudioSilencer::save(const std::string& event) {
    try {
        access_.persist(event, records());
    } catch (...) {
        poisoned_ = true;
        throw;
    }
}

std::vector<AudioMuteRecord> LocalAudioSilencer::records() const {
    std::vector<AudioMuteRecord> list;
    for (const auto& [target, record] : owned_) list.push_back(record);
    return list;
}

void LocalAudioSilencer::change(const AudioMuteTarget& target, AudioMuteRecord::Phase phase, std::optional<uint32_t> observed,
                                const std::string& event) {
    auto& record = owned_.at(target);
    record.phase = phase;
    record.observed = observed;
    save(event);
}

std::optional<uint32_t> LocalAudioSilencer::readValue(const AudioMuteTarget& target) const {
    const auto value = access_.read(target);
    if (!value || *value > 1) return std::nullopt;
    return value;
}

}  // namespace vantoro
