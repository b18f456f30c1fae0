#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "native/SpacesRuntime/fullscreen/FullscreenForeground.h"
#include "platform/encoding/JsonFields.h"
#include "native/SpacesRuntime/NativeOwnedDisplayObservedRetirement.h"

namespace vantoro {

// The receipt through which a fullscreen teardown hold is retired, in the one
// shape the automatic retirement and the three pinned reviews share: the run
// and its pinned files, two retirement observations, the reviewer's manifest,
// the host and the retiring process. The normalization review's receipt has no
// `foreground`; the others carry it.
struct FullscreenRetirementReceipt : NativeOwnedDisplayObservedRetirement::ReceiptFields {
    std::optional<FullscreenForeground> foreground;

    bool operator==(const FullscreenRetirementReceipt&) const = default;

    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        visit("foreground", self.foreground);
        ReceiptFields::fields(self, visit);
    }

    platform::JsonFields::OrderedJson toJson() const;
    static FullscreenRetirementReceipt fromJson(const platform::JsonFields::Json& json);

    // Reads the receipt `name` of the run `directory` the way every reader of
    // these receipts does: nothing when the path does not exist (lstat);
    // JournalError::unsafeStorage when it cannot be examined; the strict read;
    // JournalError::invalidProof unless the keys are exactly the receipt's
    // (with or without `foreground`). Returns the bytes and the decoded receipt.
    static std::optional<std::pair<std::string, FullscreenRetirementReceipt>> readIfPresent(const std::filesystem::path& directory,
                                                                                            const char* name, bool withForeground);
};

}  // namespace vantoro
