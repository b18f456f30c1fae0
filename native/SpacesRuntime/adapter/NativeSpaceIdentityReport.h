#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/encoding/JsonFields.h"
#include "platform/encoding/JsonRecord.h"

namespace vantoro {

// The body of a "census-identity-" receipt: the census identity stage (1 to
// 7) at which a snapshot failed, the window and pid it concerned, what the
// census expected and what was read (at most 128 values each), and how many
// values were read.
struct NativeSpaceIdentityReport {
    int64_t format = 1;
    int64_t stage = 0;
    std::optional<uint32_t> id;
    std::optional<int32_t> pid;
    std::optional<std::vector<uint64_t>> expected;
    std::optional<std::vector<uint64_t>> observed;
    std::optional<int64_t> observedCount;

    bool operator==(const NativeSpaceIdentityReport&) const = default;

    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        visit("format", self.format);
        visit("stage", self.stage);
        visit("id", self.id);
        visit("pid", self.pid);
        visit("expected", self.expected);
        visit("observed", self.observed);
        visit("observedCount", self.observedCount);
    }

    platform::JsonFields::OrderedJson toJson() const;
    static NativeSpaceIdentityReport fromJson(const platform::JsonFields::Json& json);
};

}  // namespace vantoro
