#include "native/App/cli/AudioStateProbe.h"

#include <cstdio>

#include "native/App/audio/AudioHardwareOutput.h"
#include "native/App/audio/AudioMuteTargetCensus.h"

namespace vantoro::cli {

int runAudioStateProbe() {
    int outputs = 0;
    int muted = 0;
    for (const auto& target : AudioMuteTargetCensus::current()) {
        const auto value = AudioHardwareOutput::mute(target);
        if (!value) continue;
        ++outputs;
        if (*value == 1) ++muted;
    }
    std::printf("{\"outputs\":%d,\"mutedOutputs\":%d}\n", outputs, muted);
    return 0;
}

}  // namespace vantoro::cli
