#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/encoding/JsonFields.h"
#include "platform/encoding/JsonRecord.h"
#include "native/SpacesRuntime/model/LocalSpaceAuthority.h"
#include "native/SpacesRuntime/model/RawSpaceObservation.h"
#include "native/SpacesRuntime/model/Window.h"
#include "platform/encoding/Uuid.h"

namespace vantoro::NativeClosedFrameReview {

// One element of the owner's accessibility window list. Each status is the
// accessibility call's error code (0 for success); a text not read is empty.
struct AXRow {
    uint32_t id = 0;
    int32_t idStatus = 0;
    std::string role;
    int32_t roleStatus = 0;
    std::string subrole;
    int32_t subroleStatus = 0;
    std::string description;
    int32_t descriptionStatus = 0;
    std::string parentRole;
    int32_t parentStatus = 0;

    bool operator==(const AXRow&) const = default;

    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        visit("id", self.id);
        visit("idStatus", self.idStatus);
        visit("role", self.role);
        visit("roleStatus", self.roleStatus);
        visit("subrole", self.subrole);
        visit("subroleStatus", self.subroleStatus);
        visit("description", self.description);
        visit("descriptionStatus", self.descriptionStatus);
        visit("parentRole", self.parentRole);
        visit("parentStatus", self.parentStatus);
    }

    platform::JsonFields::OrderedJson toJson() const;
    static AXRow fromJson(const platform::JsonFields::Json& json);
};

// What the closed-frame review observed of a frame intent's window: the window
// server no longer lists it, and the owner's accessibility list holds only its
// other windows and the desktop.
struct Observation {
    Window window;
    std::string bundle;
    RawSpaceObservation raw;
    std::vector<AXRow> ax;
    uint64_t current = 0;
    int32_t frontPID = 0;

    bool operator==(const Observation&) const = default;

    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        visit("window", self.window);
        visit("bundle", self.bundle);
        visit("raw", self.raw);
        visit("ax", self.ax);
        visit("current", self.current);
        visit("frontPID", self.frontPID);
    }

    platform::JsonFields::OrderedJson toJson() const;
    static Observation fromJson(const platform::JsonFields::Json& json);
};

// "frame-closed-observed-review.json": the operator's review that gave up one
// confirmed frame intent whose window was proven closed.
struct Receipt {
    int64_t format = 1;
    platform::Uuid parentRun;
    platform::Uuid journalRun;
    platform::Uuid frameID;
    std::string sourceLedger;  // raw bytes; base64 in JSON
    std::string sourceLedgerSHA256;
    std::string ownerReceipt;  // raw bytes; base64 in JSON
    std::string ownerReceiptSHA256;
    std::string reviewerSourceSHA256;
    std::string osBuild;
    std::string disposition;
    std::string historicalReverseOutcome;
    Observation observation;
    std::string observationSHA256;
    LocalSpaceAuthority local;

    bool operator==(const Receipt&) const = default;

    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        visit("format", self.format);
        visit("parentRun", self.parentRun);
        visit("journalRun", self.journalRun);
        visit("frameID", self.frameID);
        visit("sourceLedger", self.sourceLedger, platform::JsonRecord::Bytes{});
        visit("sourceLedgerSHA256", self.sourceLedgerSHA256);
        visit("ownerReceipt", self.ownerReceipt, platform::JsonRecord::Bytes{});
        visit("ownerReceiptSHA256", self.ownerReceiptSHA256);
        visit("reviewerSourceSHA256", self.reviewerSourceSHA256);
        visit("osBuild", self.osBuild);
        visit("disposition", self.disposition);
        visit("historicalReverseOutcome", self.historicalReverseOutcome);
        visit("observation", self.observation);
        visit("observationSHA256", self.observationSHA256);
        visit("local", self.local);
    }

    platform::JsonFields::OrderedJson toJson() const;
    static Receipt fromJson(const platform::JsonFields::Json& json);
};

}  // namespace vantoro::NativeClosedFrameReview
