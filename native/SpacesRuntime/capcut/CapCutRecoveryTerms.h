#pragma once

#include <cstdint>

namespace vantoro {

// What each local review states in the recovery it writes, by the reader
// value that names it: the word that stands where no retirement or failure
// file is pinned, and its finding. The reviews write these and
// CapCutRefreshJournal::validateRecovery accepts exactly these.
struct CapCutRecoveryTerms {
    int64_t minimumReader;
    // Nothing: the SHA-256 of the run's retirement (reader 99) or of the
    // capture's failure file (reader 104) stands there instead.
    const char* retirementWord;
    const char* disposition;

    static const CapCutRecoveryTerms observedOriginal;       // 99
    static const CapCutRecoveryTerms currentWindow;          // 100
    static const CapCutRecoveryTerms preDisplayExit;         // 103
    static const CapCutRecoveryTerms unownedPreDisplayExit;  // 104
    static const CapCutRecoveryTerms preDisplayRestoration;  // 105

    // The terms of `reader`; nullptr for a value no review writes.
    static const CapCutRecoveryTerms* of(int64_t reader);
};

}  // namespace vantoro
