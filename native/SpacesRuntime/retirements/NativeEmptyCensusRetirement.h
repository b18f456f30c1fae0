#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "native/SpacesRuntime/ledger/DesktopVisitLedger.h"
#include "platform/encoding/JsonFields.h"
#include "platform/encoding/JsonRecord.h"
#include "native/SpacesRuntime/model/LocalSpaceAuthority.h"
#include "native/SpacesRuntime/adapter/MissionControlNumericReport.h"
#include "native/SpacesRuntime/model/Snapshot.h"
#include "platform/encoding/Uuid.h"

namespace vantoro {

// The retirement of a desktop census that ended before it recorded any
// visit, as its receipt "desktop-census-unarmed-retirement.json" is read. The
// receipt binds the run's files and the observation the operator pinned with
// Mission Control closed; it never claims the original Space is current
// (format 2). Format 1 receipts, which did claim it, are still read under
// their stricter rule.
//
// This is the read side with the observation and the inspection; the
// retirement, which locks and writes the receipt, is in `retiring/`.
namespace NativeEmptyCensusRetirement {

inline constexpr const char* kReceiptName = "desktop-census-unarmed-retirement.json";
inline constexpr size_t kMaxBaselineSpaces = 128;
inline constexpr size_t kMaxBaselineWindows = 512;
inline constexpr const char* kHistoricalOutcome = "unknown";
inline constexpr const char* kRemainingAuthority = "relinquished";
// The preparation outcome each receipt format states.
inline constexpr const char* kOriginalCurrentOutcome = "overview-closed-original-current-observed-history-not-confirmed";
inline constexpr const char* kCurrentStateOutcome = "overview-closed-current-state-observed-history-not-confirmed";
// The accessibility error of an attribute without a value.
inline constexpr int32_t kNoValue = -25212;

struct Receipt {
    int64_t format = 2;
    platform::Uuid parentRun;
    std::string ledgerSHA256;
    std::string intentsSHA256;
    std::string baselineSHA256;
    std::map<std::string, std::string> extrasSHA256;
    std::string originalSourceManifest;  // bytes
    std::string originalSourceSHA256;
    std::string reviewerSourceSHA256;
    std::string osBuild;
    std::string historicalOutcome = kHistoricalOutcome;
    std::string remainingAuthority = kRemainingAuthority;
    std::string preparationOutcome = kCurrentStateOutcome;
    Snapshot observation;
    std::string observationSHA256;
    uint64_t current = 0;
    bool missionControlClosed = true;
    LocalSpaceAuthority local;

    bool operator==(const Receipt&) const = default;

    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        visit("format", self.format);
        visit("parentRun", self.parentRun);
        visit("ledgerSHA256", self.ledgerSHA256);
        visit("intentsSHA256", self.intentsSHA256);
        visit("baselineSHA256", self.baselineSHA256);
        visit("extrasSHA256", self.extrasSHA256);
        visit("originalSourceManifest", self.originalSourceManifest, platform::JsonRecord::Bytes{});
        visit("originalSourceSHA256", self.originalSourceSHA256);
        visit("reviewerSourceSHA256", self.reviewerSourceSHA256);
        visit("osBuild", self.osBuild);
        visit("historicalOutcome", self.historicalOutcome);
        visit("remainingAuthority", self.remainingAuthority);
        visit("preparationOutcome", self.preparationOutcome);
        visit("observation", self.observation);
        visit("observationSHA256", self.observationSHA256);
        visit("current", self.current);
        visit("missionControlClosed", self.missionControlClosed);
        visit("local", self.local);
    }
    platform::JsonFields::OrderedJson toJson() const;
    // All 18 keys are required; unknown keys are ignored.
    static Receipt fromJson(const platform::JsonFields::Json& json);
};

// The run as the retirement reads it.
struct Context {
    DesktopVisitLedger ledger;
    std::string ledgerSHA256;
    std::string intentsSHA256;
    std::map<std::string, std::string> extras;  // the census baseline file's name to its SHA-256
};

// Mission Control is closed by the Dock's tree: one Dock, a walk neither cut
// short nor failed, every identifier read (or without a value) and none of
// them the overview ("mc").
bool missionControlClosed(const MissionControlNumericReport& report);

// The run directory of `run` under the Spaces root; JournalError::invalidProof
// unless `run` is a UUID in its canonical upper-case text.
std::filesystem::path directoryForRun(std::string_view run);

// The run's journals and baseline file: a private real directory named by a
// UUID (JournalError::unsafeStorage), a census journal without visits, an
// empty intent journal and one census baseline file beside them
// (JournalError::invalidProof). Errors of the reads, the decoder, the
// journal's open and the listing pass through.
Context context(const std::filesystem::path& directory);

// The present state: a snapshot and the census display's current Space.
struct Observation {
    Snapshot snapshot;
    uint64_t current = 0;
};

// Observes the present state through an adapter that can change nothing:
// JournalError::invalidProof unless Mission Control is closed, the current
// Space is on the census display, the snapshot is well formed and the
// validated two-pass membership (windows on no Space left out) equals the
// snapshot's exactly. So a window the snapshot cannot bind makes the run
// unretirable until it is gone. Errors of the context and of the adapter
// pass through.
Observation observation(const std::filesystem::path& directory);

// The eight pins of the run `run` (canonical upper-case UUID text) and of the
// present state, canonical JSON. Takes no lock and writes nothing; every
// error of the steps passes through.
std::string inspect(std::string_view run);

// JournalError::invalidProof unless the receipt matches the run's present
// files and its stored observation holds under its format's rule; errors of
// the context and of the manifest's parser pass through.
void validate(const Receipt& receipt, const std::filesystem::path& directory);

// False when nothing exists at the receipt's path (links followed); true when
// the receipt validates; every other outcome is an error.
bool completed(const std::filesystem::path& directory);

}  // namespace NativeEmptyCensusRetirement
}  // namespace vantoro
