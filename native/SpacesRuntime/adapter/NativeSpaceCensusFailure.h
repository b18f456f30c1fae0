#pragma once

#include <cstdint>
#include <vector>

#include "platform/encoding/JsonFields.h"
#include "platform/encoding/JsonRecord.h"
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

    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        visit("format", self.format);
        visit("pid", self.pid);
        visit("missing", self.missing);
        visit("ax", self.ax);
    }

    platform::JsonFields::OrderedJson toJson() const;
    static NativeSpaceCensusFailure fromJson(const platform::JsonFields::Json& json);
};

}  // namespace vantoro
