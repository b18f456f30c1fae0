#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "native/SpacesRuntime/model/FrameBox.h"
#include "platform/encoding/JsonFields.h"
#include "platform/encoding/JsonRecord.h"
#include "native/SpacesRuntime/ledger/Ledger.h"
#include "native/SpacesRuntime/model/LocalSpaceAuthority.h"
#include "native/SpacesRuntime/model/RawSpaceObservation.h"
#include "native/SpacesRuntime/model/Window.h"
#include "native/SpacesRuntime/retirements/ExclusiveProcessAnswer.h"
#include "platform/encoding/Uuid.h"
#include "platform/mac/CommandLineTools.h"

namespace vantoro {

// The owner's recorded decision to keep the present windows of the one
// built-in interrupted arrangement run, as its receipt
// "owner-current-arrangement-retirement.json" is read. A run with a complete
// retirement has no active intents, accepts no journal write and its visit
// journals no longer hold.
//
// Observing the arrangement and the single-instance check are here; the
// retirement's inspection and receipt writer are in `retiring/`. The pinned
// run is this build's own incident record; no other run directory is
// admitted.
namespace NativeOwnerArrangementRetirement {

inline constexpr const char* kReceiptName = "owner-current-arrangement-retirement.json";
inline constexpr const char* kPinnedRun = "A978E21B-5236-4C5D-A176-B176392ACAAD";
inline constexpr const char* kPinnedJournalRun = "17B5F778-07B5-4863-9D67-E3AF64E1402F";
inline constexpr const char* kPinnedLedgerSHA256 = "d85de172f1aa803511b9809a2ea0e91d047740053896b05b6700aa03d0b8420c";
inline constexpr const char* kPinnedPriorEmptyVisitsSHA256 = "c667a2d53dbe75c0968bcf2c0ce733a3972a654300e429c708e555bb86048876";
inline constexpr const char* kManifestVersion = "0.1.77";
inline constexpr size_t kIntentCount = 2;
inline constexpr size_t kFrameIntentCount = 6;
inline constexpr size_t kMaxVisits = 128;
inline constexpr size_t kMaxFrameRestores = 128;
inline constexpr size_t kMaxWindows = 128;
inline constexpr double kFrameMagnitudeLimit = 1'000'000;

inline constexpr const char* kDecision = "owner-retain-current-windows-abandon-old-arrangement-restoration";
inline constexpr const char* kHistoricalOutcome = "confirmed-forward-history-preserved-no-restoration-claim";
inline constexpr const char* kPreflightPreparationOutcome = "unknown-may-have-changed-desktop";
inline constexpr const char* kCurrentAuthority = "permanently-relinquished-no-replay";

// The nine files the pinned run directory holds besides the receipt.
const std::set<std::string>& originalFiles();

// The records of the one admitted run. The built-in pins are `builtIn()`;
// every reader takes `current()`, which a test may stand in for the whole
// process with a `ScopedOverride`, so that the journal, the hold rules and
// the restore see the same run as the retirement.
struct Pins {
    std::string run;
    std::string journalRun;
    std::string ledgerSHA256;
    std::string priorEmptyVisitsSHA256;
    std::set<std::string> files;

    static const Pins& builtIn();
    // The override while one exists, the build's own otherwise.
    static const Pins& current();

    // Stands pins in for the build's own until destroyed; one at a time.
    class ScopedOverride {
    public:
        explicit ScopedOverride(Pins pins);
        ScopedOverride(const ScopedOverride&) = delete;
        ScopedOverride& operator=(const ScopedOverride&) = delete;
        ~ScopedOverride();

    private:
        std::unique_ptr<Pins> pins_;
    };
};

struct CurrentWindow {
    Window window;
    FrameBox frame;

    bool operator==(const CurrentWindow&) const = default;

    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        visit("window", self.window);
        visit("frame", self.frame);
    }
    platform::JsonFields::OrderedJson toJson() const;
    static CurrentWindow fromJson(const platform::JsonFields::Json& json);
};

// The present arrangement of the run's windows, as the receipt stores it.
struct Observation {
    RawSpaceObservation raw;
    std::vector<CurrentWindow> windows;  // by window number
    std::vector<uint32_t> absentIDs;     // ascending
    uint32_t display = 0;
    uint64_t current = 0;
    int32_t frontPID = 0;

    bool operator==(const Observation&) const = default;

    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        visit("raw", self.raw);
        visit("windows", self.windows);
        visit("absentIDs", self.absentIDs);
        visit("display", self.display);
        visit("current", self.current);
        visit("frontPID", self.frontPID);
    }
    platform::JsonFields::OrderedJson toJson() const;
    static Observation fromJson(const platform::JsonFields::Json& json);
};

struct Receipt {
    int64_t format = 1;
    platform::Uuid parentRun;
    platform::Uuid journalRun;
    std::string ledgerSHA256;
    std::string priorEmptyVisitsSHA256;
    std::map<std::string, std::string> fingerprints;
    std::string reviewerSourceManifest;  // bytes
    std::string reviewerSourceSHA256;
    std::string osBuild;
    LocalSpaceAuthority local;
    std::string decision = kDecision;
    std::string historicalOutcome = kHistoricalOutcome;
    std::string preflightPreparationOutcome = kPreflightPreparationOutcome;
    std::string currentAuthority = kCurrentAuthority;
    Observation observation;
    std::string observationSHA256;

    bool operator==(const Receipt&) const = default;

    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        visit("format", self.format);
        visit("parentRun", self.parentRun);
        visit("journalRun", self.journalRun);
        visit("ledgerSHA256", self.ledgerSHA256);
        visit("priorEmptyVisitsSHA256", self.priorEmptyVisitsSHA256);
        visit("fingerprints", self.fingerprints);
        visit("reviewerSourceManifest", self.reviewerSourceManifest, platform::JsonRecord::Bytes{});
        visit("reviewerSourceSHA256", self.reviewerSourceSHA256);
        visit("osBuild", self.osBuild);
        visit("local", self.local);
        visit("decision", self.decision);
        visit("historicalOutcome", self.historicalOutcome);
        visit("preflightPreparationOutcome", self.preflightPreparationOutcome);
        visit("currentAuthority", self.currentAuthority);
        visit("observation", self.observation);
        visit("observationSHA256", self.observationSHA256);
    }
    platform::JsonFields::OrderedJson toJson() const;
    // All sixteen keys are required; others are ignored.
    static Receipt fromJson(const platform::JsonFields::Json& json);
};

// The run as the retirement reads it: "intents.json" as a review's source
// view, and the fingerprints of its files.
struct Context {
    Ledger source;
    std::map<std::string, std::string> fingerprints;
};

// The SHA-256 of every file of the run but the receipt. The directory must be
// a run directory (JournalError::unsafeStorage otherwise) named by the pinned
// run and hold exactly the original files (JournalError::invalidProof).
std::map<std::string, std::string> fingerprints(const std::filesystem::path& directory, const Pins& pins = Pins::current());

// The pinned run, proven to be the pinned history: its pinned journal and
// empty restore visits, no fullscreen hold, two confirmed moves and six
// confirmed, unrestored frame changes, every visit confirmed and every frame
// restore finished (JournalError::unresolved otherwise; a restore journal
// with any record is JournalError::invalidProof), and its current-closure
// receipts valid (their errors are thrown, so the run stays held).
Context context(const std::filesystem::path& directory, const Pins& pins = Pins::current());

// JournalError::invalidProof unless the stored observation is a valid
// two-pass reading whose display and current Space agree, and its windows and
// absent ids are exactly the run's frame-intent windows with sane frames;
// the error of the raw reading's validation passes through.
void validateObservation(const Observation& observation, const Ledger& source);
// The pin of an observation; independent of the order anything was observed in.
std::string observationHash(const Observation& observation);
// The present arrangement of the run's frame-intent windows, read through an
// adapter that can change nothing: the frontmost app (none, or the login
// window, is JournalError::invalidProof), a two-pass Spaces reading, the main
// display and its current Space, and each window's one row of the window list
// (two rows, or an unreadable owner or bounds, is invalidProof). Checked with
// `validateObservation` before it is returned; the raw reading's errors pass
// through.
Observation observe(const Ledger& source);

// The single-instance check of every retirement and review, run before it
// locks: `pgrep -x` for "VantoroMac" and then "mac-transport" must end with 0
// or 1 and print UTF-8 lines that all name this process, and only for the
// application's own name. A line naming another process, or any process for
// the helper's name, is anotherInstance; another status, output that is not
// UTF-8 or a line that is not a process identifier is searchFailed. The
// searches stop at the first answer that is not alone. A search that cannot
// be started throws std::system_error. `pgrep` runs as
// platform::CommandLineTools maps it: the Mac's path is the simulated Mac's
// search, which lists only that machine's processes; any other path runs as
// it is.
ExclusiveProcessAnswer searchExclusiveNativeProcess(
    const std::filesystem::path& pgrep = platform::CommandLineTools::kProcessSearch);

// The same check as a requirement: any answer but alone is
// JournalError::unresolved; a search that cannot be started throws
// std::system_error.
void requireExclusiveNativeProcess(const std::filesystem::path& pgrep = platform::CommandLineTools::kProcessSearch);

// The reviewer's manifest: a JSON object of the realm, version "0.1.77" and
// string-valued "files" (JournalError::invalidProof); a parse error passes
// through.
void validateManifest(std::string_view bytes);

// The checks of a decoded receipt against the run's context
// (JournalError::invalidProof); errors of the manifest's parser, the
// observation's raw validation and the directory check pass through.
void validate(const Receipt& receipt, const std::filesystem::path& directory, const Context& context,
              const Pins& pins = Pins::current());

// False when the run has no receipt (one lstat, nothing else read); true when
// the receipt validates against the run; an error otherwise.
bool completed(const std::filesystem::path& directory, const Pins& pins = Pins::current());

}  // namespace NativeOwnerArrangementRetirement
}  // namespace vantoro
