#include "native/App/audio/AudioMuteTargetCensus.h"

#include <algorithm>

#include "native/App/audio/AudioHardwareOutput.h"
#include "platform/mac/AudioHardware.h"

namespace vantoro::AudioMuteTargetCensus {

std::vector<AudioMuteTarget> complete(const std::vector<AudioOutputSelectorObservation>& observations) {
    if (observations.size() != 2) return {};
    std::vector<AudioMuteTarget> targets;
    for (const auto& observation : observations) {
        if (!observation.succeeded || observation.reportedSize != 4 || observation.id == 0 || !observation.uid ||
            !AudioMuteTarget::usableUID(*observation.uid)) {
            return {};
        }
        const AudioMuteTarget target{observation.id, *observation.uid};
        const auto seen = std::ranges::find(targets, target.id, &AudioMuteTarget::id);
        if (seen == targets.end()) {
            targets.push_back(target);
        } else if (seen->uid != target.uid) {
            return {};
        }
    }
    return targets;
}

std::vector<AudioMuteTarget> current() {
    return complete({AudioHardwareOutput::output(platform::AudioHardware::kDefaultOutputDevice),
                     AudioHardwareOutput::output(platform::AudioHardware::kDefaultSystemOutputDevice)});
}

}  // namespace vantoro::AudioMuteTargetCensus
