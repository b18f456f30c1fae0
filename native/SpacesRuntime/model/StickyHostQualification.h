#pragma once

#include <cstdint>
#include <string>

#include "platform/encoding/JsonFields.h"
#include "platform/encoding/JsonRecord.h"
#include "native/SpacesRuntime/model/OwnedStickyFixtureSample.h"

namespace vantoro {

// The host's sticky-window qualification: which tag bits mark a window shown
// on all Spaces on this operating-system build and application source.
struct StickyHostQualification {
    // The longest operating-system build a host may report.
    static constexpr size_t kBuildLimit = 127;

    std::string osBuild;
    std::string nativeSourceSHA256;
    uint64_t mask = 0;
    OwnedStickyFixtureSample normalBefore;
    OwnedStickyFixtureSample sticky;
    OwnedStickyFixtureSample normalAfter;

    // JournalError::invalidProof unless the calibration is consistent: host
    // fields well formed; a non-zero mask; one window, read twice alike with a
    // non-zero tag, in all three samples; shown on all Spaces only in the
    // sticky sample; the two normal samples tagged alike without a mask bit;
    // every mask bit set in the sticky tag.
    void validate() const;

    // SHA-256 hex of the canonical (sorted-key) JSON; empty when it cannot be encoded.
    std::string digest() const;

    bool operator==(const StickyHostQualification&) const = default;

    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        visit("osBuild", self.osBuild);
        visit("nativeSourceSHA256", self.nativeSourceSHA256);
        visit("mask", self.mask);
        visit("normalBefore", self.normalBefore);
        visit("sticky", self.sticky);
        visit("normalAfter", self.normalAfter);
    }

    platform::JsonFields::OrderedJson toJson() const;
    static StickyHostQualification fromJson(const platform::JsonFields::Json& json);
};

}  // namespace vantoro
