#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "native/SpacesRuntime/model/FrameBox.h"
#include "native/SpacesRuntime/model/LocalSpaceAuthority.h"
#include "native/SpacesRuntime/model/Snapshot.h"
#include "native/SpacesRuntime/reviews/NativeDesktopVisitReviewRecords.h"
#include "platform/encoding/JsonFields.h"
#include "platform/encoding/JsonRecord.h"

namespace vantoro::NativeDesktopVisitUnarmedRetirement {

// "desktop-visit-unarmed-authority-retirement.json" in a fresh return's child
// run: the return was requested but its selection never armed, and its
// authority is given up with the desktop as observed now. Keys are the field
// names.
struct Receipt {
    int64_t format = 1;
    std::string parentReviewSHA256;
    std::string requestSHA256;
    std::string visitsSHA256;
    std::string intentsSHA256;
    std::string historicalOutcome;
    std::string remainingAuthority;
    std::string preparationOutcome;
    Snapshot observation;
    std::string observationSHA256;
    uint64_t current = 0;
    FrameBox navigationFrame;
    std::string reviewerSourceSHA256;
    std::string osBuild;
    LocalSpaceAuthority local;

    bool operator==(const Receipt&) const = default;

    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        visit("format", self.format);
        visit("parentReviewSHA256", self.parentReviewSHA256);
        visit("requestSHA256", self.requestSHA256);
        visit("visitsSHA256", self.visitsSHA256);
        visit("intentsSHA256", self.intentsSHA256);
        visit("historicalOutcome", self.historicalOutcome);
        visit("remainingAuthority", self.remainingAuthority);
        visit("preparationOutcome", self.preparationOutcome);
        visit("observation", self.observation);
        visit("observationSHA256", self.observationSHA256);
        visit("current", self.current);
        visit("navigationFrame", self.navigationFrame);
        visit("reviewerSourceSHA256", self.reviewerSourceSHA256);
        visit("osBuild", self.osBuild);
        visit("local", self.local);
    }

    platform::JsonFields::OrderedJson toJson() const;
    static Receipt fromJson(const platform::JsonFields::Json& json);
};

// What the file proof found: the child run, the parent's validated review and
// the child's request. Held in memory only.
struct Context {
    std::filesystem::path child;
    NativeDesktopVisitReview::Review review;
    NativeDesktopVisitReview::ReturnRequest request;
};

}  // namespace vantoro::NativeDesktopVisitUnarmedRetirement
