#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/encoding/JsonFields.h"
#include "platform/encoding/JsonRecord.h"
#include "native/SpacesRuntime/ledger/NativeFullscreenOriginalMode.h"
#include "native/SpacesRuntime/ledger/NativeFullscreenTeardownBinding.h"
#include "native/SpacesRuntime/model/Rect.h"

namespace vantoro {

// The receipt "native-fullscreen-release-retirement.json": an operator
// relinquished a teardown whose release stage stayed unknown after the source
// was proven gone. It claims no release.
struct NativeFullscreenReleaseRetirement {
    // One observation of the physical display standing alone.
    struct AbsentReleaseRead {
        double sampledAtUptime = 0;
        uint32_t physical = 0;
        std::vector<uint32_t> online;
        uint32_t mirror = 0;
        uint64_t currentSpace = 0;
        Rect viewport;
        NativeFullscreenOriginalMode mode;
        bool sourcePIDAbsent = false;
        bool sourceWindowAbsent = false;
        int64_t censusCount = 0;
        std::string censusSHA256;

        bool operator==(const AbsentReleaseRead&) const = default;

        template <typename Self, typename Visitor>
        static void fields(Self& self, Visitor& visit) {
            visit("sampledAtUptime", self.sampledAtUptime);
            visit("physical", self.physical);
            visit("online", self.online);
            visit("mirror", self.mirror);
            visit("currentSpace", self.currentSpace);
            visit("viewport", self.viewport);
            visit("mode", self.mode);
            visit("sourcePIDAbsent", self.sourcePIDAbsent);
            visit("sourceWindowAbsent", self.sourceWindowAbsent);
            visit("censusCount", self.censusCount);
            visit("censusSHA256", self.censusSHA256);
        }
        platform::JsonFields::OrderedJson toJson() const;
        static AbsentReleaseRead fromJson(const platform::JsonFields::Json& json);
    };

    int64_t format = 1;
    std::string originalJournalSHA256;
    NativeFullscreenTeardownBinding binding;
    std::string disposition;
    std::string historicalReleaseOutcome;
    std::string sourceDisposition;
    bool originalRunVerified = false;
    bool originalSourceFrameVerified = false;
    std::string reviewerOSBuild;
    std::string reviewerSourceSHA256;
    std::vector<AbsentReleaseRead> reads;

    bool operator==(const NativeFullscreenReleaseRetirement&) const = default;

    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        visit("format", self.format);
        visit("originalJournalSHA256", self.originalJournalSHA256);
        visit("binding", self.binding);
        visit("disposition", self.disposition);
        visit("historicalReleaseOutcome", self.historicalReleaseOutcome);
        visit("sourceDisposition", self.sourceDisposition);
        visit("originalRunVerified", self.originalRunVerified);
        visit("originalSourceFrameVerified", self.originalSourceFrameVerified);
        visit("reviewerOSBuild", self.reviewerOSBuild);
        visit("reviewerSourceSHA256", self.reviewerSourceSHA256);
        visit("reads", self.reads);
    }

    platform::JsonFields::OrderedJson toJson() const;
    static NativeFullscreenReleaseRetirement fromJson(const platform::JsonFields::Json& json);
};

}  // namespace vantoro
