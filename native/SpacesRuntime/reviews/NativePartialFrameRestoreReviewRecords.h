#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "native/SpacesRuntime/model/FrameBox.h"
#include "platform/encoding/JsonFields.h"
#include "platform/encoding/JsonRecord.h"
#include "native/SpacesRuntime/model/LocalSpaceAuthority.h"
#include "native/SpacesRuntime/model/Snapshot.h"
#include "native/SpacesRuntime/model/Window.h"
#include "platform/encoding/Uuid.h"

namespace vantoro::NativePartialFrameRestoreReview {

// The constants that pin the one recorded incident the correction serves: a
// restore that put a window back at its original size but not its position.
struct Incident {
    platform::Uuid parent;        // the held run
    platform::Uuid frameID;       // the partially restored frame intent
    platform::Uuid ownerFrameID;  // settled by the run's original-frame receipt
    FrameBox observedPartial;     // where the partial restore left the window
    FrameBox target;              // the intent's original frame; the observed size
    std::filesystem::path evidenceRoot;
    std::filesystem::path sourceManifest;  // the failed release's "release-source.json"
    std::map<std::string, std::string> evidencePins;
    std::string ledgerSHA256;
    std::string ownerReceiptSHA256;
    std::string failedSourceSHA256;
    Window window;
    uint64_t space = 0;
    uint32_t display = 0;
    int32_t displayMode = 0;
    FrameBox requested;
    FrameBox applied;

    // Stands a test's own incident in for the build's (none) for the whole
    // process until destroyed, so that every reader of the hold rule (the
    // visit journals' hold, the session's restore, the writer lock's scan)
    // sees the same record as the operator's steps; one at a time.
    class ScopedOverride;
};

class Incident::ScopedOverride {
public:
    explicit ScopedOverride(Incident incident);
    ScopedOverride(const ScopedOverride&) = delete;
    ScopedOverride& operator=(const ScopedOverride&) = delete;
    ~ScopedOverride();

private:
    std::optional<Incident> incident_;
};

// The evidence files by name, each file's bytes in base64.
struct EvidenceFiles {
    static platform::JsonFields::OrderedJson encode(const std::map<std::string, std::string>& files);
    static std::map<std::string, std::string> decode(const platform::JsonFields::Json& json);
};

// "frame-partial-restore-review.json": the review that pinned the incident's
// evidence and allowed the one-shot position correction. It embeds every file
// it pins, so it is judged from the run directory alone.
struct Receipt {
    int64_t format = 1;
    platform::Uuid parentRun;
    platform::Uuid frameID;
    std::string sourceLedger;  // raw bytes; base64 in JSON
    std::string sourceLedgerSHA256;
    std::string ownerReceipt;  // raw bytes; base64 in JSON
    std::string ownerReceiptSHA256;
    std::string failedSourceManifest;  // raw bytes; base64 in JSON
    std::string failedSourceSHA256;
    std::map<std::string, std::string> evidence;  // name to raw bytes; base64 in JSON
    std::string evidenceSHA256;
    std::string reviewerSourceSHA256;
    std::string osBuild;
    std::string historicalReverseOutcome;
    std::string freshAuthority;
    Snapshot observation;
    std::string observationSHA256;
    uint64_t current = 0;
    FrameBox observedFrame;
    FrameBox targetFrame;
    LocalSpaceAuthority local;

    bool operator==(const Receipt&) const = default;

    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        visit("format", self.format);
        visit("parentRun", self.parentRun);
        visit("frameID", self.frameID);
        visit("sourceLedger", self.sourceLedger, platform::JsonRecord::Bytes{});
        visit("sourceLedgerSHA256", self.sourceLedgerSHA256);
        visit("ownerReceipt", self.ownerReceipt, platform::JsonRecord::Bytes{});
        visit("ownerReceiptSHA256", self.ownerReceiptSHA256);
        visit("failedSourceManifest", self.failedSourceManifest, platform::JsonRecord::Bytes{});
        visit("failedSourceSHA256", self.failedSourceSHA256);
        visit("evidence", self.evidence, EvidenceFiles{});
        visit("evidenceSHA256", self.evidenceSHA256);
        visit("reviewerSourceSHA256", self.reviewerSourceSHA256);
        visit("osBuild", self.osBuild);
        visit("historicalReverseOutcome", self.historicalReverseOutcome);
        visit("freshAuthority", self.freshAuthority);
        visit("observation", self.observation);
        visit("observationSHA256", self.observationSHA256);
        visit("current", self.current);
        visit("observedFrame", self.observedFrame);
        visit("targetFrame", self.targetFrame);
        visit("local", self.local);
    }

    platform::JsonFields::OrderedJson toJson() const;
    static Receipt fromJson(const platform::JsonFields::Json& json);
};

}  // namespace vantoro::NativePartialFrameRestoreReview
