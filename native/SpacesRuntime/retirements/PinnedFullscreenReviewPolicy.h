#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "native/SpacesRuntime/retirements/PinnedIncidents.h"

namespace vantoro {

// What sets one pinned fullscreen review apart from its sisters; the rest is
// the shared engine (`PinnedFullscreenReview`).
struct PinnedFullscreenReviewPolicy {
    // The teardown state the review retires.
    enum class Teardown {
        normalizeUnknown,  // held, unverified, normalize alone and unknown
        splitUnknown,      // held, unverified, normalize confirmed, split unknown
    };
    // What the teardown binding's cleanup navigation must say.
    enum class Navigation {
        notExamined,
        returnsSource,  // present, returning the captured source
        displayOnly,    // present, not returning it
    };
    // What every sample must show beyond the shared retirement rules.
    enum class SampleRule {
        sourceInPlace,  // the source window alone on its fullscreen Space of the physical display, its app running
        sourceEnded,    // the physical display alone, its fullscreen Space gone, the window on one of its desktops
        displayAlone,   // the physical display alone online, every Space on it
    };

    PinnedIncidents::Review table;  // also names the review to the writer lock
    const char* receiptName;
    int64_t reader;  // VantoroJournalReaderVersion the review requires; its receipt's minimumReader
    Teardown teardown;
    Navigation navigation;
    SampleRule sample;
    const char* disposition;
    const char* historicalOutcome;
    std::vector<std::string_view> manifestSources;  // paths without their extension, tested in order

    // Whether the review freezes and records what is in front: every review
    // that does not find the source in place.
    bool recordsForeground() const { return sample != SampleRule::sourceInPlace; }
};

}  // namespace vantoro
