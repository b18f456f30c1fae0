#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "platform/encoding/JsonFields.h"
#include "platform/encoding/JsonRecord.h"
#include "native/SpacesRuntime/model/RawSpaceWindow.h"
#include "native/SpacesRuntime/model/Snapshot.h"
#include "native/SpacesRuntime/model/Space.h"

namespace vantoro {

// A raw reading of all managed Spaces and of each admitted window's Spaces,
// the only accepted reading of Space membership. Nothing relies on it before
// `validated()` passed.
struct RawSpaceObservation {
    std::vector<Space> spaces;
    std::vector<RawSpaceWindow> windows;  // by window number, ascending
    std::set<uint32_t> allWindowIDs;
    std::set<uint32_t> firstWindowIDs;
    bool twoCompletePasses = false;

    // Sorts the windows by number (stable); a missing `allWindowIDs` becomes
    // the windows' numbers and a missing `firstWindowIDs` becomes `allWindowIDs`.
    static RawSpaceObservation make(std::vector<Space> spaces, std::vector<RawSpaceWindow> windows,
                                    std::optional<std::set<uint32_t>> allWindowIDs = std::nullopt,
                                    std::optional<std::set<uint32_t>> firstWindowIDs = std::nullopt,
                                    bool twoCompletePasses = false);

    // The window to Space-id map; throws JournalError::invalidProof when the
    // reading breaks a limit or is inconsistent. `twoCompletePasses` is not checked.
    Membership validated() const;
    // Merges two passes that saw the same Spaces and windows.
    static RawSpaceObservation stable(const RawSpaceObservation& first, const RawSpaceObservation& second);
    // This (fresh) reading as a snapshot, provided it agrees with `frozen`.
    Snapshot snapshot(const RawSpaceObservation& frozen) const;

    bool operator==(const RawSpaceObservation&) const = default;

    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        visit("spaces", self.spaces);
        visit("windows", self.windows);
        visit("allWindowIDs", self.allWindowIDs);
        visit("firstWindowIDs", self.firstWindowIDs);
        visit("twoCompletePasses", self.twoCompletePasses);
    }

    platform::JsonFields::OrderedJson toJson() const;
    // Performs no checks beyond the JSON types.
    static RawSpaceObservation fromJson(const platform::JsonFields::Json& json);
};

}  // namespace vantoro
