#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QCoro/QCoroTask>

#include "native/SpacesRuntime/visits/DesktopVisitAdapter.h"
#include "native/SpacesRuntime/visits/DesktopVisitJournal.h"
#include "native/SpacesRuntime/ledger/FrameIntent.h"
#include "native/SpacesRuntime/ledger/Intent.h"
#include "platform/tasks/CancellationToken.h"

namespace vantoro {

class DurableJournal;

// The journaled navigator between the Spaces of one display. Every press is
// journaled "unknown" just before it happens and confirmed only once the
// desktop was read back with nothing but the current Space changed; a visit
// left unknown (or a frame restore left unfinished) stops every later
// selection and holds the run. It only ever moves the display on from the
// Space it last saw there.
//
// In navigation-only mode the readings are the adapter's selection snapshots
// and the display bounds are not recorded; otherwise full snapshots, and the
// frame selections also require the bounds recorded when the mode was set.
class RestoreDesktopVisit {
public:
    using Valid = std::function<bool()>;
    using BeforeEffect = std::function<void()>;
    using ObservedFrames = std::pair<Snapshot, std::map<Window, FrameBox>>;

    static constexpr size_t kMaxFrames = 128;
    static constexpr double kFrameTolerance = 3;

    // When the visit journal file comes into being.
    enum class JournalCreation {
        atStart,       // with the navigator
        atFirstPress,  // by the first selection that will press, after its own refusals: a navigator
                       // refused before anything was shown leaves no file that could hold its run
    };
    // The desktop a navigator starts from: a reading and the display's
    // current Space taken with it.
    struct Start {
        Snapshot reading;
        uint64_t current = 0;
    };

    // Reads the desktop, requires the display's current Space among its Spaces
    // of that display (JournalError::invalidProof) and creates the visit
    // journal `filename` with it as `original` and the reading as `baseline`
    // (an existing file is JournalError::recoveryOnly), at once or at the
    // first press as `creation` says. The topology is the reading's Spaces;
    // the last owned Space and the return origin are the current Space.
    // `retirement` is the journal's write check.
    RestoreDesktopVisit(std::shared_ptr<DesktopVisitAdapter> adapter, const std::filesystem::path& directory, uint32_t display,
                        const std::string& filename, bool navigationOnly, RunRetirementCheck retirement,
                        JournalCreation creation = JournalCreation::atStart, DesktopVisitJournal::Checkpoint checkpoint = {});
    // As above from a desktop the caller read and checked itself: the journal
    // records exactly `start`, and nothing is read again that could differ
    // from what was checked.
    RestoreDesktopVisit(std::shared_ptr<DesktopVisitAdapter> adapter, const std::filesystem::path& directory, uint32_t display,
                        Start start, const std::string& filename, bool navigationOnly, RunRetirementCheck retirement);

    uint32_t display() const { return display_; }
    uint64_t returnOrigin() const { return returnOrigin_; }
    // The journal is poisoned, holds an unknown visit or an unfinished restore
    // (a journal not yet created holds nothing).
    bool unknown() const;
    // The visit journal; std::logic_error before a navigator created at its
    // first press has pressed.
    const DesktopVisitJournal& journal() const;
    const std::vector<Space>& topology() const { return topology_; }

    // Makes `target` the display's current Space and returns the desktop read
    // there. JournalError::unresolved without pressing while unknown, when
    // `valid()` is false or on cancellation (before and after a fresh
    // reading); NativeSpaceFailure::identityChanged when the Spaces differ from
    // the topology or the display left the Space last owned; no record when
    // the target is already current. After the press the reading must be
    // valid, uncancelled, unchanged but for the current Space, which must be
    // the target (NativeSpaceFailure::unknown otherwise, the visit staying
    // unknown).
    QCoro::Task<Snapshot> select(uint64_t target, bool navigationOnly, Valid valid, platform::CancellationToken cancellation = {});
    // Starts a navigation phase returning to `returnTo` (the current Space when
    // absent) and sets the mode. JournalError::unresolved while unknown, when
    // `valid()` (the caller's deadline and authority) is false or on
    // cancellation.
    void beginPhase(std::optional<uint64_t> returnTo, bool navigationOnly, const Valid& valid,
                    const platform::CancellationToken& cancellation = {});

    // A later operation over the same journal starts from where the display
    // is now: its current Space, which must be a Space of the display in the
    // topology, becomes the Space last owned and the return origin.
    // JournalError::unresolved while unknown, when `valid()` is false, on
    // cancellation or for a current Space outside the topology.
    void resumeFromCurrent(const Valid& valid, const platform::CancellationToken& cancellation = {});
    // Goes on over `reading`, a desktop the run itself changed since (the
    // desktops it added), recorded as the journal's one continuation: its
    // Spaces become the topology and the display's current Space, which must
    // be one of them on the display, the Space last owned. The return origin
    // stays and must still be a Space of the display. JournalError::unresolved
    // as for resumeFromCurrent() or when a continuation is recorded already;
    // JournalError::invalidProof for a reading without those Spaces.
    void continueWith(const Snapshot& reading, const Valid& valid, const platform::CancellationToken& cancellation = {});

    // The caller's check twice 1 ms apart under `valid` (NativeSpaceFailure::
    // cancelled when it fails), then select() in the navigator's mode with the
    // recorded bounds required unchanged. In navigation-only mode a full
    // reading then binds the windows there; it must show the selection's
    // desktop (NativeSpaceFailure::identityChanged otherwise) and is returned.
    QCoro::Task<Snapshot> selectForFrame(uint64_t space, BeforeEffect beforeEffect, Valid valid,
                                         platform::CancellationToken cancellation = {});
    // Before any frame is written: visits each Space of the intents in
    // ascending id order and requires of every intent there validity, unchanged
    // bounds, phase confirmed, not restored, the window on that Space alone and
    // its frame within 3 points of `applied`. At most 128 intents with distinct
    // ids. Any failed requirement is JournalError::invalidProof.
    QCoro::Task<void> preflightFrames(std::vector<FrameIntent> intents, BeforeEffect beforeEffect, Valid valid,
                                      platform::CancellationToken cancellation = {});
    // Visits the Space of each window (at most 128, each alone on one Space of
    // the display) and reads its frame there; returns the last reading and the
    // frames.
    QCoro::Task<ObservedFrames> observeFrames(std::vector<Window> windows, BeforeEffect beforeEffect, Valid valid,
                                              platform::CancellationToken cancellation = {});

    // JournalError::unresolved while unknown or when `id` is known.
    void beginFrameRestore(const platform::Uuid& id);
    // JournalError::invalidProof unless `id` was begun and is unfinished.
    void finishFrameRestore(const platform::Uuid& id);

    // Takes a desktop the run created into the topology, writing nothing: the
    // intent must be the journal's confirmed create (no reverse, with its after
    // snapshot) made from this topology, the desktop must read as its after
    // snapshot now, and the proof must hold again. JournalError::invalidProof
    // otherwise.
    void acceptConfirmedCreate(const Intent& intent, const DurableJournal& journal, const Valid& valid);

private:
    RestoreDesktopVisit(std::shared_ptr<DesktopVisitAdapter> adapter, const std::filesystem::path& directory, uint32_t display,
                        bool navigationOnly, Start start, const std::string& filename, RunRetirementCheck retirement,
                        JournalCreation creation, DesktopVisitJournal::Checkpoint checkpoint);

    static Start readStart(DesktopVisitAdapter& adapter, uint32_t display, bool navigationOnly);
    Snapshot read(bool navigationOnly);
    // The visit journal, created now when it does not exist yet.
    DesktopVisitJournal& writer();
    // `valid()` and, when recorded, the display bounds unchanged; a failed
    // bounds read counts as changed.
    bool frameValid(const Valid& valid);
    void recordMode(bool navigationOnly);
    // Not unknown, `valid()` and not cancelled; JournalError::unresolved otherwise.
    void requireSelectable(const Valid& valid, const platform::CancellationToken& cancellation) const;
    static QCoro::Task<void> runBeforeEffect(BeforeEffect beforeEffect, Valid valid, platform::CancellationToken cancellation);
    void requirePreflight(const FrameIntent& intent, const Snapshot& observed, const Valid& valid,
                          const platform::CancellationToken& cancellation);
    void requireConfirmedCreate(const Intent& intent, const DurableJournal& journal, const Valid& valid);

    std::shared_ptr<DesktopVisitAdapter> adapter_;
    uint32_t display_;
    bool navigationOnly_;
    std::optional<Rect> bounds_;
    Snapshot initial_;
    uint64_t original_ = 0;  // the display's current Space when the navigator started
    uint64_t lastOwned_ = 0;
    uint64_t returnOrigin_ = 0;
    std::vector<Space> topology_;
    // What the journal is created from, kept for a creation at the first press.
    std::filesystem::path directory_;
    std::string filename_;
    RunRetirementCheck retirement_;
    DesktopVisitJournal::Checkpoint checkpoint_;
    std::optional<DesktopVisitJournal> journal_;
};

}  // namespace vantoro
