#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "native/SpacesRuntime/ledger/DesktopVisitLedger.h"
#include "platform/encoding/JsonFields.h"
#include "platform/encoding/JsonRecord.h"
#include "native/SpacesRuntime/model/LocalSpaceAuthority.h"
#include "native/SpacesRuntime/ledger/NativeFullscreenSource.h"
#include "native/SpacesRuntime/model/Snapshot.h"
#include "native/SpacesRuntime/model/Window.h"
#include "platform/encoding/Uuid.h"

namespace vantoro {

// The retirement of a desktop census that started on a native-fullscreen
// Space and whose return to it stayed unknown, as its receipt
// "desktop-census-return-observed-retirement.json" is read. The receipt binds
// the run's files (both journals, the baseline file, the directory listing)
// and the observation the operator pinned; it never claims the original
// Space is current.
//
// This is the read side with the observation and the inspection; the
// retirement, which locks and writes the receipt, is in `retiring/`.
namespace NativeCensusReturnRetirement {

inline constexpr const char* kReceiptName = "desktop-census-return-observed-retirement.json";
inline constexpr int64_t kFormat = 3;
inline constexpr size_t kMaxVisits = 17;
inline constexpr size_t kMaxAdded = 48;
inline constexpr size_t kMaxRemoved = 8;
inline constexpr size_t kMaxObservedWindows = 512;
inline constexpr const char* kHistoricalOutcome = "unknown";
inline constexpr const char* kRemainingOldAuthority = "relinquished";
// The one outside application whose windows may disappear meanwhile.
inline constexpr const char* kRemovedProcessBundle = "com.openai.codex";
inline constexpr const char* kRemovedProcessExecutable = "/Applications/ChatGPT.app/Contents/MacOS/ChatGPT";

struct Receipt {
    int64_t format = kFormat;
    platform::Uuid parentRun;
    std::string visitSHA256;
    std::string intentsSHA256;
    std::string baselineSHA256;
    std::map<std::string, std::string> extrasSHA256;
    std::string originalSourceManifest;  // bytes
    std::string originalSourceSHA256;
    std::string reviewerSourceSHA256;
    std::string osBuild;
    std::string historicalOutcome = kHistoricalOutcome;
    std::string remainingOldAuthority = kRemainingOldAuthority;
    NativeFullscreenSource source;
    Snapshot observation;
    std::string observationSHA256;
    uint64_t current = 0;
    std::vector<Window> removed;
    std::string removedProcessBundle = kRemovedProcessBundle;
    std::string removedProcessExecutable = kRemovedProcessExecutable;
    LocalSpaceAuthority local;
    std::optional<std::vector<Window>> added;  // absent counts as none

    bool operator==(const Receipt&) const = default;

    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        visit("format", self.format);
        visit("parentRun", self.parentRun);
        visit("visitSHA256", self.visitSHA256);
        visit("intentsSHA256", self.intentsSHA256);
        visit("baselineSHA256", self.baselineSHA256);
        visit("extrasSHA256", self.extrasSHA256);
        visit("originalSourceManifest", self.originalSourceManifest, platform::JsonRecord::Bytes{});
        visit("originalSourceSHA256", self.originalSourceSHA256);
        visit("reviewerSourceSHA256", self.reviewerSourceSHA256);
        visit("osBuild", self.osBuild);
        visit("historicalOutcome", self.historicalOutcome);
        visit("remainingOldAuthority", self.remainingOldAuthority);
        visit("source", self.source);
        visit("observation", self.observation);
        visit("observationSHA256", self.observationSHA256);
        visit("current", self.current);
        visit("removed", self.removed, WindowList{});
        visit("removedProcessBundle", self.removedProcessBundle);
        visit("removedProcessExecutable", self.removedProcessExecutable);
        visit("local", self.local);
        visit("added", self.added, WindowList{});
    }
    platform::JsonFields::OrderedJson toJson() const;
    // Every key but `added` is required; unknown keys are ignored.
    static Receipt fromJson(const platform::JsonFields::Json& json);
};

// The run as the retirement reads it.
struct Context {
    DesktopVisitLedger ledger;
    std::string visitSHA256;
    std::string intentsSHA256;
    std::map<std::string, std::string> extras;  // the census baseline file's name to its SHA-256
};

// The run's census journal, intent journal and baseline file, required to be
// a census from the original fullscreen Space once through every ordinary
// desktop of the census display (1 to 16), all confirmed, and back with the
// return unknown, an empty intent journal and nothing else in the directory
// (JournalError::invalidProof). Errors of the reads, the decoder, the
// journal's open and the listing pass through.
Context context(const std::filesystem::path& directory);

// Whether an observed state may be retired against the census journal: the
// same Spaces, `current` a Space of the census display, the source window
// alone on the original Space then and now, no window moved, the added
// windows exactly those new (at most 48, fresh numbers, on observed Spaces),
// the removed windows exactly those gone (at most 8, all of one process, each
// alone on a foreign special Space before). Reads nothing.
bool admits(const DesktopVisitLedger& ledger, const Snapshot& observed, uint64_t current, const NativeFullscreenSource& source,
            const std::vector<Window>& removed, const std::vector<Window>& added);

// The present state as the retirement judges it: the Spaces and the windows
// that belong to at least one of them, the census display's current Space,
// the source window on the original Space, and the baseline windows gone and
// the windows new since (each by window number).
struct Observation {
    Snapshot snapshot;
    uint64_t current = 0;
    NativeFullscreenSource source;
    std::vector<Window> removed;
    std::vector<Window> added;
};

// Observes the present state through an adapter that can change nothing (a
// two-pass reading, validated) and admits it against the run's census
// journal: JournalError::invalidProof unless the baseline has one source
// window, the state is admitted, removed windows belong to the outside
// application's same running process, and the census display is the only
// online display and mirrors nothing. Errors of the context and the reading
// pass through.
Observation observe(const std::filesystem::path& directory);

// The nine pins of the run and of an admitted present state, canonical JSON.
// Takes no lock and writes nothing; every error of the steps passes through.
std::string inspect(const std::filesystem::path& directory);

// JournalError::invalidProof unless the receipt matches the run's present
// files and its stored observation is admitted; errors of the context and of
// the manifest's parser pass through.
void validate(const Receipt& receipt, const std::filesystem::path& directory);

// False when nothing exists at the receipt's path (links followed); true when
// the receipt validates; every other outcome is an error.
bool completed(const std::filesystem::path& directory);

}  // namespace NativeCensusReturnRetirement
}  // namespace vantoro
