#include "native/App/audio/AudioMuteHistory.h"

#include <map>
#include <set>

namespace vantoro::AudioMuteHistory {
namespace {

using Phase = AudioMuteRecord::Phase;

bool wellFormed(const AudioMuteRecord& record) {
    return record.target.id != 0 && AudioMuteTarget::usableUID(record.target.uid) && record.original <= 1 &&
           (!record.observed || *record.observed <= 1);
}

bool follows(const AudioMuteRecord* before, const AudioMuteRecord& record) {
    if (!before) return record.phase == Phase::observed && record.meetsEntryCondition();
    if (before->original != record.original) return false;
    if (before->phase == record.phase) return before->observed == record.observed;
    return before->allows(record.phase) && record.meetsEntryCondition();
}

}  // namespace

bool valid(const std::vector<std::vector<AudioMuteRecord>>& snapshots) {
    if (snapshots.empty()) return false;
    std::map<AudioMuteTarget, AudioMuteRecord> previous;
    for (const auto& records : snapshots) {
        if (records.size() > maximumRecords) return false;
        std::set<uint32_t> ids;
        std::map<AudioMuteTarget, AudioMuteRecord> current;
        for (const auto& record : records) {
            if (!ids.insert(record.target.id).second || !wellFormed(record)) return false;
            const auto before = previous.find(record.target);
            if (!follows(before == previous.end() ? nullptr : &before->second, record)) return false;
            current.emplace(record.target, record);
        }
        for (const auto& [target, record] : previous) {
            if (!current.contains(target)) return false;
        }
        previous = std::move(current);
    }
    return true;
}

}  // namespace vantoro::AudioMuteHistory
