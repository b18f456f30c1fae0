#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "native/SpacesRuntime/model/FrameBox.h"
#include "platform/encoding/JsonFields.h"
#include "platform/encoding/JsonRecord.h"
#include "native/SpacesRuntime/model/LocalSpaceAuthority.h"
#include "native/SpacesRuntime/ledger/NativeFullscreenSource.h"
#include "native/SpacesRuntime/model/Snapshot.h"
#include "platform/encoding/Uuid.h"

namespace vantoro::NativeDesktopVisitReview {

// The unknown-visit review's receipt "desktop-visit-observed-retirement.json"
// in the held run: what the review proved of the run and the desktop when it
// relinquished the visit's authority. Keys are the field names; the optional
// fields are left out when absent.
struct Review {
    int64_t format = 3;
    platform::Uuid parentRun;
    std::string filename;
    std::string visitSHA256;
    std::string intentsSHA256;
    std::string baselineSHA256;
    std::map<std::string, std::string> parentExtraSHA256;
    std::string originalSourceManifest;  // raw bytes; base64 in JSON
    std::string originalSourceSHA256;
    std::string reviewerSourceSHA256;
    std::string osBuild;
    std::string historicalOutcome;
    std::string remainingOldAuthority;
    NativeFullscreenSource source;
    FrameBox navigationFrame;
    Snapshot observation;
    uint64_t current = 0;
    platform::Uuid childRun;
    LocalSpaceAuthority local;
    std::optional<uint64_t> historicalTarget;
    std::optional<std::string> observationSHA256;

    bool operator==(const Review&) const = default;

    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        visit("format", self.format);
        visit("parentRun", self.parentRun);
        visit("filename", self.filename);
        visit("visitSHA256", self.visitSHA256);
        visit("intentsSHA256", self.intentsSHA256);
        visit("baselineSHA256", self.baselineSHA256);
        visit("parentExtraSHA256", self.parentExtraSHA256);
        visit("originalSourceManifest", self.originalSourceManifest, platform::JsonRecord::Bytes{});
        visit("originalSourceSHA256", self.originalSourceSHA256);
        visit("reviewerSourceSHA256", self.reviewerSourceSHA256);
        visit("osBuild", self.osBuild);
        visit("historicalOutcome", self.historicalOutcome);
        visit("remainingOldAuthority", self.remainingOldAuthority);
        visit("source", self.source);
        visit("navigationFrame", self.navigationFrame);
        visit("observation", self.observation);
        visit("current", self.current);
        visit("childRun", self.childRun);
        visit("local", self.local);
        visit("historicalTarget", self.historicalTarget);
        visit("observationSHA256", self.observationSHA256);
    }

    platform::JsonFields::OrderedJson toJson() const;
    static Review fromJson(const platform::JsonFields::Json& json);
};

// "desktop-visit-fresh-return-request.json" in the child run: the return the
// fresh return is about to make, written before it presses anything.
struct ReturnRequest {
    int64_t format = 1;
    std::string reviewSHA256;
    platform::Uuid parentRun;
    uint64_t from = 0;
    uint64_t to = 0;
    Snapshot before;
    LocalSpaceAuthority local;
    std::string reviewerSourceSHA256;

    bool operator==(const ReturnRequest&) const = default;

    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        visit("format", self.format);
        visit("reviewSHA256", self.reviewSHA256);
        visit("parentRun", self.parentRun);
        visit("from", self.from);
        visit("to", self.to);
        visit("before", self.before);
        visit("local", self.local);
        visit("reviewerSourceSHA256", self.reviewerSourceSHA256);
    }

    platform::JsonFields::OrderedJson toJson() const;
    static ReturnRequest fromJson(const platform::JsonFields::Json& json);
};

// "desktop-visit-fresh-return-complete.json" in the child run: the return
// proven made.
struct ReturnComplete {
    int64_t format = 1;
    std::string requestSHA256;
    std::string reviewSHA256;
    Snapshot after;
    uint64_t observedCurrent = 0;
    std::string reviewerSourceSHA256;
    FrameBox navigationFrame;
    bool actualAXFullscreenVerified = false;

    bool operator==(const ReturnComplete&) const = default;

    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        visit("format", self.format);
        visit("requestSHA256", self.requestSHA256);
        visit("reviewSHA256", self.reviewSHA256);
        visit("after", self.after);
        visit("observedCurrent", self.observedCurrent);
        visit("reviewerSourceSHA256", self.reviewerSourceSHA256);
        visit("navigationFrame", self.navigationFrame);
        visit("actualAXFullscreenVerified", self.actualAXFullscreenVerified);
    }

    platform::JsonFields::OrderedJson toJson() const;
    static ReturnComplete fromJson(const platform::JsonFields::Json& json);
};

}  // namespace vantoro::NativeDesktopVisitReview
