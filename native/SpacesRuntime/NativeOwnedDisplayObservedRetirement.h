#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/encoding/JsonFields.h"
#include "platform/encoding/JsonRecord.h"
#include "native/SpacesRuntime/ledger/Ledger.h"
#include "native/SpacesRuntime/model/LocalSpaceAuthority.h"
#include "native/SpacesRuntime/ledger/NativeFullscreenOriginalMode.h"
#include "native/SpacesRuntime/NativeOwnedDisplayOwnerAbsence.h"
#include "native/SpacesRuntime/NativeOwnedDisplayPreparation.h"
#include "native/SpacesRuntime/model/RawSpaceObservation.h"
#include "native/SpacesRuntime/model/Rect.h"
#include "platform/encoding/Uuid.h"

namespace vantoro {

// The retirement of an owned-display run whose owner process is gone, as its
// receipt "owned-display-observed-retirement.json" is read; and the retirement
// observation, strict read and host identity that the pinned fullscreen
// reviews and the automatic teardown retirement share.
//
// The operator's inspection and retirement, which take the locks, are
// `retiring/NativeOwnedDisplayObservedRetirementSteps`.
namespace NativeOwnedDisplayObservedRetirement {

inline constexpr const char* kReceiptName = "owned-display-observed-retirement.json";
inline constexpr size_t kFileLimit = 500'000;
inline constexpr double kMaxReadSpacing = 2.0;

// The physical display in a sample.
struct Physical {
    uint32_t id = 0;
    std::string uuid;
    NativeFullscreenOriginalMode mode;
    Rect bounds;
    bool main = false;
    uint32_t mirror = 0;
    uint64_t current = 0;

    bool operator==(const Physical&) const = default;

    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        visit("id", self.id);
        visit("uuid", self.uuid);
        visit("mode", self.mode);
        visit("bounds", self.bounds);
        visit("main", self.main);
        visit("mirror", self.mirror);
        visit("current", self.current);
    }

    platform::JsonFields::OrderedJson toJson() const;
    static Physical fromJson(const platform::JsonFields::Json& json);
};

// One online display.
struct Display {
    uint32_t id = 0;
    std::string uuid;

    bool operator==(const Display&) const = default;

    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        visit("id", self.id);
        visit("uuid", self.uuid);
    }

    platform::JsonFields::OrderedJson toJson() const;
    static Display fromJson(const platform::JsonFields::Json& json);
};

// One sample of the present desktop: the owner proven gone, the physical
// display, the online displays and a two-pass Spaces reading.
struct Observation {
    double uptime = 0;
    bool ownerAbsent = false;
    NativeOwnedDisplayOwnerAbsence::Proof ownerProof;
    Physical physical;
    std::vector<Display> online;
    RawSpaceObservation raw;

    bool operator==(const Observation&) const = default;

    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        visit("uptime", self.uptime);
        visit("ownerAbsent", self.ownerAbsent);
        visit("ownerProof", self.ownerProof);
        visit("physical", self.physical);
        visit("online", self.online);
        visit("raw", self.raw);
    }

    platform::JsonFields::OrderedJson toJson() const;
    static Observation fromJson(const platform::JsonFields::Json& json);
};

// The run's ledger (a format-3 "intents.json") and the SHA-256 of each of its files.
struct Context {
    Ledger source;
    std::map<std::string, std::string> pins;
};

// The fields every observed retirement receipt has: this one and the
// fullscreen retirements' (`FullscreenRetirementReceipt`) follow one design.
struct ReceiptFields {
    int64_t format = 1;
    int64_t minimumReader = 0;
    platform::Uuid directoryID;
    platform::Uuid journalRun;
    std::map<std::string, std::string> pins;
    std::string physicalUUID;
    std::vector<Observation> reads;
    std::string reviewerManifest;  // bytes
    std::string reviewerSHA256;
    std::string osBuild;
    std::string hostUUID;
    int32_t reviewerPID = 0;
    LocalSpaceAuthority local;
    std::string disposition;
    std::string historicalOutcome;

    bool operator==(const ReceiptFields&) const = default;

    // Fills the reviewer's block as the process writing the receipt: the
    // reviewer's manifest and its digest, the OS build, this host, this
    // process and its local authority.
    void fillReviewer(std::string manifest, std::string reviewerSHA, std::string build);

    // The shared block, in its stored order; the receipts' own field lists
    // visit it in their place.
    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        visit("format", self.format);
        visit("minimumReader", self.minimumReader);
        visit("directoryID", self.directoryID);
        visit("journalRun", self.journalRun);
        visit("pins", self.pins);
        visit("physicalUUID", self.physicalUUID);
        visit("reads", self.reads);
        visit("reviewerManifest", self.reviewerManifest, platform::JsonRecord::Bytes{});
        visit("reviewerSHA256", self.reviewerSHA256);
        visit("osBuild", self.osBuild);
        visit("hostUUID", self.hostUUID);
        visit("reviewerPID", self.reviewerPID);
        visit("local", self.local);
        visit("disposition", self.disposition);
        visit("historicalOutcome", self.historicalOutcome);
    }
};

struct Receipt : ReceiptFields {
    std::string ledgerSHA256;
    NativeOwnedDisplayPreparation preparation;

    bool operator==(const Receipt&) const = default;

    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        ReceiptFields::fields(self, visit);
        visit("ledgerSHA256", self.ledgerSHA256);
        visit("preparation", self.preparation);
    }

    platform::JsonFields::OrderedJson toJson() const;
    static Receipt fromJson(const platform::JsonFields::Json& json);
};

// Never armed: not armed, not cancelled, no surface, UUID, preimage, release
// or fullscreen source.
bool neverArmed(const NativeOwnedDisplayPreparation& preparation);
// What a receipt states, by whether the record was ever armed: a retirement
// writes `highestReader` as its minimum reader, a reader accepts any from
// `lowestReader` up.
struct Outcome {
    int64_t lowestReader;
    int64_t highestReader;
    const char* disposition;
    const char* historicalOutcome;
};
const Outcome& outcomeOf(const NativeOwnedDisplayPreparation& preparation);
// JournalError::invalidProof unless the sample proves the owner gone, the
// physical display `uuid` back in its recorded mode and bounds as the
// unmirrored main display, the owned display offline and two agreeing passes.
void validateRead(const Observation& read, const NativeOwnedDisplayPreparation& preparation, const std::string& uuid);
// One sample of the present desktop for the run's record and the physical
// display `uuid`, read through adapters that can change nothing: the owner
// proven gone, the online displays, the physical display's mode, the
// frontmost app, a two-pass Spaces reading, the uptime, the physical display
// and its current Space; accepted by `validateRead`; then a second owner proof
// equal to the first (JournalError::unresolved otherwise), the same online
// displays and no login window in front (JournalError::invalidProof
// otherwise). The login window in front at the start, or a display without a
// mode or UUID, is JournalError::unqualified; an online list that cannot be
// read, is empty, longer than 16 or repeats an id is invalidProof; the raw
// reading's errors pass through.
Observation observe(const NativeOwnedDisplayPreparation& preparation, const std::string& uuid);
// Equal in everything but the uptime.
bool sameState(const Observation& a, const Observation& b);
// The pinned hash of a sample: its physical display, online displays and
// Spaces state (windows by number, memberships ascending).
std::string observationHash(const Observation& observation);
// The shared manifest rules with this component's source among the files and
// the versions the retirement admits ("0.1.114" for a never-armed record;
// "0.1.88", "0.1.89" or "0.1.102" otherwise).
void validateManifest(std::string_view bytes, bool unarmed);

// The run and `ledger` (the caller's bytes of "intents.json") checked together.
Context context(const std::filesystem::path& directory, std::string_view ledger);
void validate(const Receipt& receipt, const std::filesystem::path& directory, std::string_view ledger,
              const std::string& currentHostUUID);
// False without a receipt; true when it validates for `ledger` and this
// machine; an error otherwise (absent ledger bytes: JournalError::invalidProof).
bool completed(const std::filesystem::path& directory, const std::optional<std::string>& ledger);

}  // namespace NativeOwnedDisplayObservedRetirement
}  // namespace vantoro
