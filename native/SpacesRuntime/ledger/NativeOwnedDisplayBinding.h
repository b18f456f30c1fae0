#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/encoding/JsonFields.h"
#include "platform/encoding/JsonRecord.h"
#include "native/SpacesRuntime/ledger/NativeFullscreenOriginalMode.h"
#include "native/SpacesRuntime/ledger/NativeFullscreenSource.h"
#include "native/SpacesRuntime/ledger/NativeOwnedDisplayRecoveryIdentity.h"
#include "native/SpacesRuntime/model/Rect.h"
#include "platform/encoding/Uuid.h"

namespace vantoro {

// The binding of the private virtual display to its owner process and to the
// physical display it mirrors.
struct NativeOwnedDisplayBinding {
    platform::Uuid id;
    uint32_t physical = 0;
    uint32_t serial = 0;
    int32_t ownerPID = 0;
    uint64_t ownerBirth = 0;
    NativeFullscreenOriginalMode mode;
    Rect bounds;
    std::optional<NativeFullscreenSource> source;
    uint64_t generation = 0;
    uint64_t inputEpoch = 0;
    int64_t width = 0;
    int64_t height = 0;
    int64_t scale = 0;
    std::string osBuild;
    std::string sourceSHA256;
    std::optional<NativeOwnedDisplayRecoveryIdentity> recoveryIdentity;

    // Throws JournalError::invalidProof unless the binding is well formed.
    void validate() const;

    bool operator==(const NativeOwnedDisplayBinding&) const = default;

    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        visit("id", self.id);
        visit("physical", self.physical);
        visit("serial", self.serial);
        visit("ownerPID", self.ownerPID);
        visit("ownerBirth", self.ownerBirth);
        visit("mode", self.mode);
        visit("bounds", self.bounds);
        visit("source", self.source);
        visit("generation", self.generation);
        visit("inputEpoch", self.inputEpoch);
        visit("width", self.width);
        visit("height", self.height);
        visit("scale", self.scale);
        visit("osBuild", self.osBuild);
        visit("sourceSHA256", self.sourceSHA256);
        visit("recoveryIdentity", self.recoveryIdentity);
    }

    platform::JsonFields::OrderedJson toJson() const;
    static NativeOwnedDisplayBinding fromJson(const platform::JsonFields::Json& json);
};

}  // namespace vantoro
