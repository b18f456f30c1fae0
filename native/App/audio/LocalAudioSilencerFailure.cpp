#include "native/App/audio/LocalAudioSilencerFailure.h"

namespace vantoro {

const char* LocalAudioSilencerFailure::what() const noexcept {
    switch (value_) {
        case Case::unavailable: return "audio outputs unavailable";
        case Case::ownerChanged: return "audio outputs changed by their owner";
        case Case::held: return "audio mute held";
    }
    return "audio mute held";
}

}  // namespace vantoro
