#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/encoding/JsonFields.h"
#include "platform/encoding/JsonRecord.h"
#include "native/SpacesRuntime/ledger/NativeFullscreenCleanupNavigation.h"
#include "native/SpacesRuntime/ledger/NativeFullscreenFinalVerification.h"
#include "native/SpacesRuntime/ledger/NativeFullscreenTeardownBinding.h"

namespace vantoro {

// The body of "native-fullscreen-display-teardown.json": the binding, the
// stages armed so far (normalize, split, release, in that order) with their
// outcomes, and whether the teardown was held or ended verified.
struct NativeFullscreenTeardownLedger {
    enum class Stage { normalize, split, release };
    enum class Outcome { unknown, confirmed };

    static const char* stageText(Stage stage);
    static const char* outcomeText(Outcome outcome);
    // Any string but the exact names is a platform::DecodingError.
    static Stage stageFromJson(const platform::JsonFields::Json& json);
    static Outcome outcomeFromJson(const platform::JsonFields::Json& json);

    struct Entry {
        Stage stage = Stage::normalize;
        Outcome outcome = Outcome::unknown;
        std::optional<std::string> postimage;  // bytes, base64 in JSON

        bool operator==(const Entry&) const = default;

        template <typename Self, typename Visitor>
        static void fields(Self& self, Visitor& visit) {
            using platform::JsonRecord::Functions;
            visit("stage", self.stage, Functions<&stageText, &stageFromJson>{});
            visit("outcome", self.outcome, Functions<&outcomeText, &outcomeFromJson>{});
            visit("postimage", self.postimage, platform::JsonRecord::Bytes{});
        }

        platform::JsonFields::OrderedJson toJson() const;
        static Entry fromJson(const platform::JsonFields::Json& json);
    };

    int64_t format = 1;
    NativeFullscreenTeardownBinding binding;
    std::vector<Entry> entries;
    bool held = false;
    bool verified = false;
    std::optional<int64_t> minimumReader;
    std::optional<NativeFullscreenFinalVerification> finalVerification;
    std::optional<NativeFullscreenCleanupNavigation> displayOnlyNavigation;

    bool anyUnknown() const;
    // The entries' stages and outcomes are exactly these, in order.
    bool hasEntries(std::initializer_list<std::pair<Stage, Outcome>> expected) const;

    bool operator==(const NativeFullscreenTeardownLedger&) const = default;

    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        visit("format", self.format);
        visit("binding", self.binding);
        visit("entries", self.entries);
        visit("held", self.held);
        visit("verified", self.verified);
        visit("minimumReader", self.minimumReader);
        visit("finalVerification", self.finalVerification);
        visit("displayOnlyNavigation", self.displayOnlyNavigation);
    }

    platform::JsonFields::OrderedJson toJson() const;
    // A stage or outcome outside its list is a platform::DecodingError.
    static NativeFullscreenTeardownLedger fromJson(const platform::JsonFields::Json& json);
};

}  // namespace vantoro
