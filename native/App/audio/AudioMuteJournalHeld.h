#pragma once

#include "native/App/audio/AudioMuteJournalFailure.h"

namespace vantoro {

// Refuses with `held` unless `condition`: the journal does not prove what was
// asked. `detail` names the check.
inline void requireHeld(bool condition, const char* detail) {
    AudioMuteJournalFailure::require(condition, AudioMuteJournalFailure::Case::held, detail);
}

}  // namespace vantoro
