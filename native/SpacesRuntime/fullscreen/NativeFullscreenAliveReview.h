#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/encoding/JsonFields.h"
#include "platform/encoding/JsonRecord.h"
#include "native/SpacesRuntime/ledger/NativeFullscreenOriginalMode.h"
#include "native/SpacesRuntime/ledger/NativeFullscreenSource.h"
#include "native/SpacesRuntime/ledger/NativeFullscreenTeardownBinding.h"
#include "native/SpacesRuntime/display/NativeMirrorRouteObservation.h"
#include "native/SpacesRuntime/model/Rect.h"

namespace vantoro {

// The receipt "native-fullscreen-final-observed.json": an operator settled a
// teardown whose three stages were confirmed while its source is still alive
// and in front. It never makes the run verified and records no selection.
struct NativeFullscreenAliveReview {
    // One sample of the source shown on the physical display.
    struct AliveRead {
        double sampledAtUptime = 0;
        NativeFullscreenSource source;
        Rect frame;
        Rect viewport;
        NativeFullscreenOriginalMode mode;
        NativeMirrorRouteObservation topology;
        int32_t foregroundPID = 0;
        uint64_t foregroundEpoch = 0;

        bool operator==(const AliveRead&) const = default;

        template <typename Self, typename Visitor>
        static void fields(Self& self, Visitor& visit) {
            visit("sampledAtUptime", self.sampledAtUptime);
            visit("source", self.source);
            visit("frame", self.frame);
            visit("viewport", self.viewport);
            visit("mode", self.mode);
            visit("topology", self.topology);
            visit("foregroundPID", self.foregroundPID);
            visit("foregroundEpoch", self.foregroundEpoch);
        }
        platform::JsonFields::OrderedJson toJson() const;
        static AliveRead fromJson(const platform::JsonFields::Json& json);
    };

    int64_t format = 1;
    std::string originalJournalSHA256;
    NativeFullscreenTeardownBinding binding;
    std::string disposition;
    bool originalRunVerified = false;
    bool selectionIssued = false;
    std::string reviewerOSBuild;
    std::string reviewerSourceSHA256;
    std::string forwardSHA256;
    std::string effectsSHA256;
    std::optional<std::string> confirmedReturnSHA256;
    std::vector<AliveRead> reads;

    bool operator==(const NativeFullscreenAliveReview&) const = default;

    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        visit("format", self.format);
        visit("originalJournalSHA256", self.originalJournalSHA256);
        visit("binding", self.binding);
        visit("disposition", self.disposition);
        visit("originalRunVerified", self.originalRunVerified);
        visit("selectionIssued", self.selectionIssued);
        visit("reviewerOSBuild", self.reviewerOSBuild);
        visit("reviewerSourceSHA256", self.reviewerSourceSHA256);
        visit("forwardSHA256", self.forwardSHA256);
        visit("effectsSHA256", self.effectsSHA256);
        visit("confirmedReturnSHA256", self.confirmedReturnSHA256);
        visit("reads", self.reads);
    }

    platform::JsonFields::OrderedJson toJson() const;
    static NativeFullscreenAliveReview fromJson(const platform::JsonFields::Json& json);
};

}  // namespace vantoro
