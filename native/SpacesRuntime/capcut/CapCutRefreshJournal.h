#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <QCoro/QCoroTask>
#include <nlohmann/json.hpp>

#include "native/SpacesRuntime/capcut/CapCutCurrentWindowReview.h"
#include "native/SpacesRuntime/capcut/CapCutRefreshBinding.h"
#include "native/SpacesRuntime/capcut/CapCutRefreshTarget.h"
#include "native/SpacesRuntime/storage/SecureStorage.h"

namespace vantoro {

// The durable record of one CapCut fullscreen refresh: a private directory
// per refresh under "VantoroCapCutFullscreen" in Application Support, holding
// "binding.json", one "NN-<phase>.json" per recorded phase, "complete.json"
// when the refresh ended cleanly and, from a local review, an
// "observed-recovery.json" that settles a refresh whose last action stayed
// unknown. Every file is written once (CapCutJournalFiles) and nothing in it
// is ever replayed. A refresh directory that is neither complete nor settled
// by an accepted review holds every later refresh and capture start.
//
// The instance is the writer of one refresh (main thread only, no lock of its
// own: exclusive creation makes two writers of one name fail). The statics
// are the readers that decide from the stored files alone whether earlier
// refreshes are settled, and the local reviews that settle them without
// touching any window. Errors: CapCutRefreshFailure, file-system errors as
// std::system_error, and platform::DecodingError for a record that does not
// decode; a reader answering Bool reports a broken rule as false and only
// unreadable input as an error.
class CapCutRefreshJournal {
public:
    using Json = nlohmann::json;
    // File name to SHA-256 hex of the file's bytes.
    using Pins = std::map<std::string, std::string>;
    // Whether this process is the only instance of the application; the
    // pre-display and observed-recovery reviews ask before they start and
    // again before they write.
    using ExclusiveProcessCheck = std::function<bool()>;

    static constexpr const char* kRootName = "VantoroCapCutFullscreen";
    static constexpr const char* kBindingName = "binding.json";
    static constexpr const char* kCompleteName = "complete.json";
    static constexpr const char* kRecoveryName = "observed-recovery.json";
    static constexpr const char* kCompletePhase = "complete";
    static constexpr int64_t kFormat = 1;
    static constexpr int64_t kMinimumReader = 101;
    // Bindings of an earlier writer, still read.
    static constexpr int64_t kEarlierReader = 96;
    // Events per refresh, "complete" included.
    static constexpr int64_t kEventLimit = 32;
    static constexpr const char* kHistoricalOutcome = "unknown-preserved-no-replay";

    // The fourteen phases `record` accepts.
    static const std::set<std::string>& phases();

    // "VantoroCapCutFullscreen" in this user's Application Support; not created.
    static std::filesystem::path root();

    // Starts the journal of a new refresh of `target` in capture `generation`
    // under `root` (the journal root when none): every earlier refresh must be
    // settled (requireNoPending's error, nothing created), then the root and
    // a fresh directory named by a new upper-case UUID are created and the
    // binding written. A directory created before a later failure stays and
    // holds later refreshes until it is archived.
    CapCutRefreshJournal(const CapCutRefreshTarget& target, int64_t generation,
                         const std::optional<std::filesystem::path>& root = std::nullopt);

    // Writes the next event: "complete.json" for "complete", else
    // "NN-<phase>.json" with the next sequence. `held` after completion, for
    // a phase outside the table (letter case counts) and for a 33rd event;
    // a write error is thrown and changes nothing in memory.
    void record(const std::string& phase, std::optional<bool> fullscreen, const SecureStorage::Checkpoint& checkpoint = {});

    const std::filesystem::path& directory() const { return directory_; }
    const CapCutRefreshBinding& binding() const { return binding_; }
    int64_t sequence() const { return sequence_; }
    bool complete() const { return complete_; }

    // --- Readers and admission rules (nothing here changes a file) ---

    // Every refresh directory under `root` (the journal root when none) is
    // complete or settled by an accepted recovery; a missing root passes.
    // `held` for a name that is not a UUID, a binding of another format,
    // reader or id, an invalid "complete.json" or a missing recovery;
    // `storage` for unsafe files and directories.
    static void requireNoPending(const std::optional<std::filesystem::path>& root = std::nullopt);
    // Whether a refresh settled by a review of an unknown pre-display action
    // (readers 103, 104, 105) still has its CapCut process alive; such a
    // capture must not use the private display.
    static bool requiresConservativeCapture();
    // The refresh directory's "observed-recovery.json" is accepted: it pins
    // the directory's current files and everything its review relied on.
    static void validateRecovery(const std::filesystem::path& directory, const std::string& id);

    // Every file of the directory but the recovery, by name; `held` for a
    // name other than the binding and "NN-<phase>.json", or fewer than 2 or
    // more than 32 names.
    static Pins originalPins(const std::filesystem::path& directory);
    // The private Spaces run directory of a canonical upper-case UUID (`held`
    // otherwise, `storage` when not private).
    static std::filesystem::path nativeDirectory(const std::string& id);
    // No owned display was prepared by the refreshing application at or after
    // the refresh's generation, over every Spaces run.
    static bool noLaterOwnedDisplay(const CapCutRefreshBinding& binding);
    static bool permitsPreDisplayTimeline(const std::vector<Json>& states, int32_t ownerPID, uint64_t ownerBirth,
                                          int64_t generation);
    // The pinned events are exactly those of an exit armed before the
    // display change (the restoration variant: exit observed and restoration
    // armed too), in a refresh whose capture followed `previousGeneration`.
    static bool preDisplayEventsValid(const std::filesystem::path& directory, const CapCutRefreshBinding& binding,
                                      const Pins& pins, int64_t previousGeneration);
    static bool preDisplayRestorationEventsValid(const std::filesystem::path& directory, const CapCutRefreshBinding& binding,
                                                 const Pins& pins, int64_t previousGeneration);
    // The bytes of the capture's primary numeric failure file in run `run`
    // ("run-<UUID>-generation-<generation>").
    static std::string diagnosticFailure(const std::string& run, const CapCutRefreshBinding& binding);
    static bool acceptsUnownedPreDisplay(bool originalFullscreen, int64_t generation, const std::set<std::string>& pins,
                                         bool newerNativeGeneration, const Json& failure);
    static bool unownedPreDisplayEventsValid(const std::filesystem::path& directory, const CapCutRefreshBinding& binding,
                                             const Pins& pins, std::string_view failure);

    // --- Local reviews (no window, Space, display or app is changed) ---

    // Settles refresh `id` against Spaces run `nativeID` by two agreeing
    // observations of CapCut's current window 0.1 s apart, then writes and
    // validates its recovery. The pre-display stages also take the Spaces
    // writer lock file and count local input for the whole review.
    static QCoro::Task<void> reviewPreservingCurrentWindow(std::string id, std::string nativeID, CapCutCurrentWindowReview stage,
                                                           ExclusiveProcessCheck exclusive);
    // Settles a pre-display exit of a capture that never owned a display,
    // against the capture's numeric failure file in `diagnosticRun`.
    static QCoro::Task<void> reviewUnownedPreDisplayExit(std::string id, std::string diagnosticRun,
                                                         ExclusiveProcessCheck exclusive);
    // Settles a refresh whose owned display was retired by its observed
    // retirement and whose CapCut window is back exactly as it was;
    // observation errors are CapCutObservedRecoveryError.
    static QCoro::Task<void> reviewObservedRecovery(std::string id, std::string nativeID);

private:
    std::filesystem::path directory_;
    CapCutRefreshBinding binding_;
    int64_t sequence_ = 0;
    bool complete_ = false;
};

}  // namespace vantoro
