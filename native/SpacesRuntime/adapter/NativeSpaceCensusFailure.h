#pragma once

#include <cstdint>
#include <vector>

#include "platform/encoding/JsonFields.h"
#include "native/SpacesRuntime/adapter/NativeSpaceCensusAX.h"
#include "native/SpacesRuntime/adapter/NativeSpaceCensusEntry.h"

namespace vantoro {

// The body of a "census-held-" receipt: the app whose on-screen (or
// unknown) ordinary windows accessibility did not list, those windows by
// number, and every element of the app's accessibility window list.
struct NativeSpaceCensusFailure {
    int64_t format = 1;
    int32_t pid = 0;
    std::vector<NativeSpaceCensusEntry> missing;
    std::vector<NativeSpaceCensusAX> ax;

    bool operator==(const NativeSpaceCensusFailure&) const = default;

    platform::JsonFields::OrderedJson toJson() const;
    static NativeSpaceCensusFailure fromJson(const platform::JsonFields::Json& json);
};

}  // namespace vantoro
