#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "native/App/audio/LocalAudioSilencer.h"

namespace vantoro {

// Follows the default output device: while it stays, re-proves the current
// silencer's mute; when the owner switches it, restores the old set, closes
// its journal episode and mutes the new set under a new silencer and
// episode. Not for concurrent use.
class LocalAudioRouteSilencer {
public:
    struct Access {
        std::function<std::optional<AudioMuteTarget>()> defaultOutput;
        // The census: the default output first.
        std::function<std::vector<AudioMuteTarget>()> targets;
        // A silencer for a new set (moving the journal to a new episode when needed).
        std::function<std::unique_ptr<LocalAudioSilencer>(const std::vector<AudioMuteTarget>&)> acquire;
        // Ends the current journal episode with its final records.
        std::function<void(const std::vector<AudioMuteRecord>&)> close;
    };

    explicit LocalAudioRouteSilencer(Access access) : access_(std::move(access)) {}

    // Throws LocalAudioSilencerFailure or what the closures throw.
    void silence();
    // Restores and closes the current set once; later calls do nothing.
    void restore();
    // The current silencer's records, sorted; none without one.
    std::vector<AudioMuteRecord> records() const;

private:
    void leaveCurrentRoute();

    Access access_;
    std::unique_ptr<LocalAudioSilencer> current_;
    std::optional<AudioMuteTarget> primary_;
    bool finished_ = false;
    bool acquisitionFailed_ = false;
};

}  // namespace vantoro
