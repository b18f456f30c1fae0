#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/encoding/JsonFields.h"
#include "native/SpacesRuntime/model/Space.h"
#include "platform/encoding/Uuid.h"

namespace vantoro {

// One journaled selection of a display's Space: "unknown" just before the
// press, "confirmed" with the observed Spaces once the desktop was re-read.
struct DesktopVisitRecord {
    enum class Phase { unknown, confirmed };

    platform::Uuid id;
    uint64_t from = 0;
    uint64_t to = 0;
    Phase phase = Phase::unknown;
    std::optional<std::vector<Space>> observedSpaces;

    bool operator==(const DesktopVisitRecord&) const = default;

    platform::JsonFields::OrderedJson toJson() const;
    // A phase other than "unknown" or "confirmed" is a platform::DecodingError.
    static DesktopVisitRecord fromJson(const platform::JsonFields::Json& json);
};

}  // namespace vantoro
