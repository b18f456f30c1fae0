#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/encoding/JsonFields.h"
#include "platform/encoding/JsonRecord.h"
#include "native/SpacesRuntime/ledger/NativeOwnedDisplayBinding.h"
#include "native/SpacesRuntime/ledger/NativeOwnedDisplayRelease.h"

namespace vantoro {

// The journaled life cycle of the private virtual display: prepared, armed for
// dispatch (or cancelled before), observed once created, released. It holds
// its run while it is not cancelled and not released.
struct NativeOwnedDisplayPreparation {
    NativeOwnedDisplayBinding binding;
    bool dispatchArmed = false;
    bool cancelledBeforeDispatch = false;
    std::optional<uint32_t> surface;
    std::optional<std::string> surfaceUUID;
    std::optional<std::string> ownedPreimage;  // bytes, base64 in JSON
    std::optional<NativeOwnedDisplayRelease> released;

    static constexpr size_t kPreimageLimit = 4096;

    bool requiresHold() const { return !cancelledBeforeDispatch && !released; }

    // The binding must be valid (JournalError::invalidProof) and the state one
    // the life cycle can reach (JournalError::corrupt), replaying `observed`
    // and `finish` on fresh copies.
    void validate() const;
    // Records the created display and its preimage; JournalError::invalidProof
    // (or the JSON reader's error) otherwise, changing nothing.
    void observed(uint32_t surface, const std::string& uuid, const std::string& preimage);
    // Stores the release proof; JournalError::invalidProof otherwise.
    void finish(const NativeOwnedDisplayRelease& release);

    bool operator==(const NativeOwnedDisplayPreparation&) const = default;

    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        visit("binding", self.binding);
        visit("dispatchArmed", self.dispatchArmed);
        visit("cancelledBeforeDispatch", self.cancelledBeforeDispatch);
        visit("surface", self.surface);
        visit("surfaceUUID", self.surfaceUUID);
        visit("ownedPreimage", self.ownedPreimage, platform::JsonRecord::Bytes{});
        visit("released", self.released);
    }

    platform::JsonFields::OrderedJson toJson() const;
    static NativeOwnedDisplayPreparation fromJson(const platform::JsonFields::Json& json);
};

}  // namespace vantoro
