#pragma once

#include <functional>

#include <gtest/gtest.h>

#include "native/App/audio/AudioMuteJournalFailure.h"

namespace vantoro::testing {

// The case of the journal failure `call` throws; a call that throws none is a
// test failure (answered as `held`, so the caller's comparison reports too).
inline AudioMuteJournalFailure::Case journalFailureOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const AudioMuteJournalFailure& failure) {
        return failure.value();
    }
    ADD_FAILURE() << "no journal failure";
    return AudioMuteJournalFailure::Case::held;
}

}  // namespace vantoro::testing
