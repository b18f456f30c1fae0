#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "native/App/audio/AudioMuteRecord.h"
#include "native/App/audio/LocalAudioSilencerFailure.h"

namespace vantoro {

// Mutes one fixed set of output devices, re-proves the mute on request, and
// puts each device back to its original mute state, journaling every step
// before and after it happens. It never touches the hardware itself: it is
// given the reader, the writer and the journal's append. A device its owner
// unmuted meanwhile, or that was muted before, is never written back.
// Not for concurrent use.
class LocalAudioSilencer {
public:
    struct Access {
        std::function<std::vector<AudioMuteTarget>()> targets;
        std::function<std::optional<uint32_t>(const AudioMuteTarget&)> read;
        std::function<bool(const AudioMuteTarget&, uint32_t)> write;
        // Writes one journal snapshot: the event and every record, sorted.
        std::function<void(const std::string& event, const std::vector<AudioMuteRecord>&)> persist;
    };

    explicit LocalAudioSilencer(Access access) : access_(std::move(access)) {}

    // The first call mutes every target; later calls re-prove the mute.
    // Throws LocalAudioSilencerFailure, or what `persist` throws.
    void silence();
    // Puts every device back; whether every record ended clean. A failed
    // persist ends it with that error.
    bool restore();
    // Not poisoned, and every record settled cleanly (true with none).
    bool clean() const;
    // Journals `event` with every record; a failure poisons the silencer.
    void save(const std::string& event);
    std::vector<AudioMuteRecord> records() const;

private:
    void muteFirst(const std::vector<AudioMuteTarget>& targets);
    void mute(const AudioMuteTarget& target);
    void recheck(const std::vector<AudioMuteTarget>& targets);
    void restore(AudioMuteRecord& record);
    // Moves the target's record to `phase` with `observed` and journals `event`.
    void change(const AudioMuteTarget& target, AudioMuteRecord::Phase phase, std::optional<uint32_t> observed,
                const std::string& event);
    // The read, only when it gives 0 or 1.
    std::optional<uint32_t> readValue(const AudioMuteTarget& target) const;

    Access access_;
    std::map<AudioMuteTarget, AudioMuteRecord> owned_;
    std::set<AudioMuteTarget> initial_;
    bool started_ = false;
    bool finished_ = false;
    bool poisoned_ = false;
};

}  // namespace vantoro
