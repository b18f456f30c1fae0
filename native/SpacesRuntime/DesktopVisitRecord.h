#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "native/SpacesRuntime/JsonFields.h"
#include "native/SpacesRuntime/Space.h"
#include "platform/Uuid.h"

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

    JsonFields::OrderedJson toJson() const;
    // A phase other than "unknown" or "confirmed" is a DecodingError.
    static DesktopVisitRecord fromJson(const JsonFields::Json& json);
};

}  // namespace vantoro
