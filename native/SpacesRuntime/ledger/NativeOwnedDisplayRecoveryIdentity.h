#pragma once

#include <cstdint>
#include <string>

#include "platform/encoding/JsonFields.h"
#include "platform/encoding/JsonRecord.h"

namespace vantoro {

// Which Mac and which physical display an owned display was bound on, and the
// journal reader version needed to recover it.
struct NativeOwnedDisplayRecoveryIdentity {
    int64_t minimumReader = 0;
    std::string hostUUID;
    std::string physicalUUID;

    static constexpr int64_t kReader = 108;

    // This host and the physical display `physical` as they are now:
    // JournalError::unqualified when the host's UUID cannot be read or is all
    // zeros, or the display has no UUID.
    static NativeOwnedDisplayRecoveryIdentity capture(uint32_t physical);

    // Reader 108 and both UUIDs in their canonical upper-case text.
    bool valid() const;

    bool operator==(const NativeOwnedDisplayRecoveryIdentity&) const = default;

    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        visit("minimumReader", self.minimumReader);
        visit("hostUUID", self.hostUUID);
        visit("physicalUUID", self.physicalUUID);
    }

    platform::JsonFields::OrderedJson toJson() const;
    static NativeOwnedDisplayRecoveryIdentity fromJson(const platform::JsonFields::Json& json);
};

}  // namespace vantoro
