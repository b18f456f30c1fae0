#pragma once

#include <cstdint>
#include <string>

#include "native/SpacesRuntime/retirements/PinnedFullscreenRun.h"

namespace vantoro {

// The recorded incidents the pinned fullscreen reviews were made for: one
// table of runs per review and the physical display all of them happened on
// (its UUID, compared as a string, and its id).
//
// This build carries no incident: every table is empty and no run is ever
// admitted. A test may stand in its own records for the whole process with a
// `ScopedOverride`, so that the writer lock, the journals and the hold rules
// see the same rows as the review.
struct PinnedIncidents {
    enum class Review { normalization, sourceEnded, split };

    std::string physicalUUID;
    uint32_t physical = 0;
    PinnedFullscreenRun::Table normalization;
    PinnedFullscreenRun::Table sourceEnded;
    PinnedFullscreenRun::Table split;

    const PinnedFullscreenRun::Table& table(Review review) const;

    // The records in force: the override while one exists, the build's own otherwise.
    static const PinnedIncidents& current();

    // Stands records in for the build's own until destroyed; one at a time.
    class ScopedOverride;
};

class PinnedIncidents::ScopedOverride {
public:
    explicit ScopedOverride(PinnedIncidents records);
    ScopedOverride(const ScopedOverride&) = delete;
    ScopedOverride& operator=(const ScopedOverride&) = delete;
    ~ScopedOverride();

private:
    PinnedIncidents records_;
};

}  // namespace vantoro
