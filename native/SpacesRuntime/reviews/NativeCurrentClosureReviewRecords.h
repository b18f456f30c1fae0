#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "native/SpacesRuntime/model/LocalSpaceAuthority.h"
#include "native/SpacesRuntime/model/RawSpaceObservation.h"
#include "native/SpacesRuntime/model/Window.h"
#include "platform/encoding/JsonFields.h"
#include "platform/encoding/JsonRecord.h"
#include "platform/encoding/Uuid.h"

namespace vantoro::NativeCurrentClosureReview {

// The closure an observation proves: the owning process is gone (or its pid
// now names another process lifetime), or it is the same live process and the
// window alone is gone.
enum class Kind { processLifetimeEnded, windowClosed };

// "process-lifetime-ended" or "window-closed".
const char* rawValue(Kind kind);
// Any other text is a platform::DecodingError.
Kind kindFromJson(const platform::JsonFields::Json& json);
using KindCodec = platform::JsonRecord::Functions<&rawValue, &kindFromJson>;

// One signal-0 sample of a pid: the call's result (0 or -1), its error number
// when it failed (3, no such process) and the pid's start epoch (0 for none).
struct ProcessSample {
    int32_t result = 0;
    int32_t error = 0;
    uint64_t epoch = 0;

    bool operator==(const ProcessSample&) const = default;

    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        visit("result", self.result);
        visit("error", self.error);
        visit("epoch", self.epoch);
    }

    platform::JsonFields::OrderedJson toJson() const;
    static ProcessSample fromJson(const platform::JsonFields::Json& json);
};

// One accessibility window of the owning process: its window number and the
// status of that call, the element's pid, its role and the role's status.
struct AXRow {
    uint32_t id = 0;
    int32_t idStatus = 0;
    int32_t pid = 0;
    std::string role;
    int32_t roleStatus = 0;

    bool operator==(const AXRow&) const = default;

    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        visit("id", self.id);
        visit("idStatus", self.idStatus);
        visit("pid", self.pid);
        visit("role", self.role);
        visit("roleStatus", self.roleStatus);
    }

    platform::JsonFields::OrderedJson toJson() const;
    static AXRow fromJson(const platform::JsonFields::Json& json);
};

// The window server's owner of one accessibility window number.
struct CGOwner {
    uint32_t id = 0;
    int32_t pid = 0;
    uint64_t epoch = 0;

    bool operator==(const CGOwner&) const = default;

    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        visit("id", self.id);
        visit("pid", self.pid);
        visit("epoch", self.epoch);
    }

    platform::JsonFields::OrderedJson toJson() const;
    static CGOwner fromJson(const platform::JsonFields::Json& json);
};

// One observation of a window's closure: the process sampled around the
// reads, the Spaces in two passes, the process's accessibility windows and
// their owners, the main display's current Space and the frontmost pid.
struct Observation {
    Window window;
    Kind kind = Kind::processLifetimeEnded;
    ProcessSample before;
    ProcessSample after;
    RawSpaceObservation raw;
    bool axComplete = false;
    std::vector<AXRow> ax;
    std::vector<CGOwner> cgOwners;
    uint32_t display = 0;
    uint64_t current = 0;
    int32_t frontPID = 0;

    bool operator==(const Observation&) const = default;

    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        visit("window", self.window);
        visit("kind", self.kind, KindCodec{});
        visit("before", self.before);
        visit("after", self.after);
        visit("raw", self.raw);
        visit("axComplete", self.axComplete);
        visit("ax", self.ax);
        visit("cgOwners", self.cgOwners);
        visit("display", self.display);
        visit("current", self.current);
        visit("frontPID", self.frontPID);
    }

    platform::JsonFields::OrderedJson toJson() const;
    static Observation fromJson(const platform::JsonFields::Json& json);
};

// "current-closure-observed-<ANCHOR>.json": the operator's review that gave
// up the restorations a run still owed for one closed window, keeping the
// confirmed history in the ledger.
struct Receipt {
    int64_t format = 1;
    platform::Uuid parentRun;
    platform::Uuid journalRun;
    platform::Uuid anchorID;
    Window window;
    std::string sourceLedger;  // raw bytes; base64 in JSON
    std::string sourceLedgerSHA256;
    std::string originalSourceManifest;  // raw bytes; base64 in JSON
    std::string originalSourceSHA256;
    std::string reviewerSourceSHA256;
    std::string osBuild;
    std::string disposition;
    std::string historicalOutcome;
    Observation observation;
    std::string observationSHA256;
    LocalSpaceAuthority local;

    bool operator==(const Receipt&) const = default;

    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        visit("format", self.format);
        visit("parentRun", self.parentRun);
        visit("journalRun", self.journalRun);
        visit("anchorID", self.anchorID);
        visit("window", self.window);
        visit("sourceLedger", self.sourceLedger, platform::JsonRecord::Bytes{});
        visit("sourceLedgerSHA256", self.sourceLedgerSHA256);
        visit("originalSourceManifest", self.originalSourceManifest, platform::JsonRecord::Bytes{});
        visit("originalSourceSHA256", self.originalSourceSHA256);
        visit("reviewerSourceSHA256", self.reviewerSourceSHA256);
        visit("osBuild", self.osBuild);
        visit("disposition", self.disposition);
        visit("historicalOutcome", self.historicalOutcome);
        visit("observation", self.observation);
        visit("observationSHA256", self.observationSHA256);
        visit("local", self.local);
    }

    platform::JsonFields::OrderedJson toJson() const;
    static Receipt fromJson(const platform::JsonFields::Json& json);
};

}  // namespace vantoro::NativeCurrentClosureReview
