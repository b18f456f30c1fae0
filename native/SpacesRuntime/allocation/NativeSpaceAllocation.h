#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include <QCoro/QCoroTask>

#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/adapter/NativeSpaceAdapter.h"
#include "native/SpacesRuntime/allocation/NativeSpaceAllocationPreflight.h"
#include "native/SpacesRuntime/model/Authority.h"
#include "native/SpacesRuntime/operations/Planner.h"
#include "native/SpacesRuntime/operations/SingletonAllocationRequest.h"
#include "native/SpacesRuntime/session/SessionActivity.h"
#include "native/SpacesRuntime/session/SessionAllocationState.h"
#include "platform/tasks/CancellationToken.h"

namespace vantoro {

class SessionOperation;

// One allocation of a session: spreads the actionable windows of one display
// over its desktops, at most two to a desktop (one for a singleton
// allocation). It is admitted in a fixed order of refusals, takes the writer
// lock, qualifies sticky windows, takes a census of the display's desktops,
// plans, and then carries out the planner's commands one at a time: a create
// presses Mission Control's add button once, a move is sent once under a
// compatibility lease; each is journaled before, marked unknown just before
// its effect and settled only by a proof from a fresh observation. Nothing is
// ever sent twice: an outcome that cannot be proven stays unknown and leaves
// the session awaiting review.
//
// Implemented by area: admission, census, plan and the loop here; a create in
// NativeSpaceAllocationCreate.cpp, a move in NativeSpaceAllocationMove.cpp.
class NativeSpaceAllocation {
public:
    using AuthorityRead = std::function<Authority()>;
    using ProspectiveCreateProvider = NativeSpaceAllocationPreflight::ProspectiveCreateProvider;

    static constexpr double kAdmissionBudgetSeconds = 30;
    static constexpr int kMaxIterations = 96;
    static constexpr int kProofAttempts = 20;
    static constexpr size_t kMaxSingletons = 24;

    // What allocation reads and writes of its session.
    struct Session {
        std::shared_ptr<NativeSpaceAdapter> adapter;
        DurableJournal& journal;
        std::filesystem::path directory;
        SessionActivity& activity;
        bool& complete;
        bool& awaitingReview;
        int64_t& excludedWindows;
        int64_t& actionableWindowCount;
        SessionAllocationState& state;
        // Qualify sticky windows by calibration, replacing the provider.
        bool usesAutomaticStickyQualification;
        ProspectiveCreateProvider& prospectiveCreateProvider;
    };

    NativeSpaceAllocation(Session session, uint32_t display, AuthorityRead authority,
                          std::optional<SingletonAllocationRequest> singletons, platform::CancellationToken cancellation);

    QCoro::Task<void> run();

private:
    // What the snapshot admission hands the plan.
    struct Admitted {
        Snapshot snapshot;
        std::vector<Window> local;
        std::set<Window> actionable;
    };

    // --- Admission, census and plan ---
    void refuseUnlessAdmissible() const;
    QCoro::Task<void> calibrate();
    QCoro::Task<Snapshot> census();
    Admitted admitSnapshot(const Snapshot& snapshot, SessionOperation& operation);
    std::map<uint64_t, std::vector<Window>> admitFullWindows(const Snapshot& snapshot);
    std::map<uint64_t, std::vector<Window>> admitSingletonWindows(const Snapshot& snapshot) const;
    void requireReviewedFrames(const std::set<Window>& actionable) const;
    std::vector<Window> localWindows(const Snapshot& snapshot, const std::map<uint64_t, std::vector<Window>>& groups) const;
    void plan(const Admitted& admitted);

    // --- The loop and its two ends ---
    QCoro::Task<void> carryOutPlan();
    QCoro::Task<void> finishNormally();
    // After a failure in the loop: Mission Control closed, the display back
    // where it was when that is still safe, and the session's hold recomputed.
    QCoro::Task<void> recoverFromFailure();

    // --- A create (NativeSpaceAllocationCreate.cpp) ---
    QCoro::Task<void> create(Command command, Snapshot before);
    // The windows of `before` the allocation admitted (the adapter's actionable ones before any admission).
    std::set<Window> createControlled(const Snapshot& before) const;
    std::optional<ProspectiveCreateEvidence> createEvidence(const Snapshot& before) const;
    QCoro::Task<NativeSpaceAddSelection> prepareAddButton(platform::Uuid id);
    QCoro::Task<void> acceptCreateIntoNavigator(const platform::Uuid& id);

    // --- A move (NativeSpaceAllocationMove.cpp) ---
    QCoro::Task<void> move(Command command, Snapshot before);
    QCoro::Task<Snapshot> selectSource(const Command& command, const Snapshot& before);
    platform::Uuid journalMove(const Command& command, const Snapshot& before, const Rect& original);
    int32_t leaseToken(const Command& command, const Snapshot& before, const platform::Uuid& id);
    QCoro::Task<void> closeOwnedMissionControl();

    // --- Shared ---
    // Observes until the journal's proof accepts what `command` should have
    // done (at most 20 attempts, 100 ms apart); NativeSpaceFailure::unknown after them.
    QCoro::Task<Snapshot> proveByObservation(Command command, Snapshot before, std::optional<ProspectiveCreateEvidence> evidence);
    Snapshot observe() const;
    bool valid() const;
    std::function<bool()> gate() const;
    void requireValid(NativeSpaceFailure::Case refusal) const;
    bool anyEffectUnknown() const;
    QCoro::Task<void> pause(std::chrono::milliseconds duration);

    Session session_;
    NativeSpaceAdapter& adapter_;
    uint32_t display_;
    AuthorityRead authority_;
    std::optional<SingletonAllocationRequest> singletons_;
    platform::CancellationToken cancellation_;

    Authority initial_;
    uint64_t origin_ = 0;
    std::set<uint64_t> desktops_;
    RawSpaceObservation admission_;
    std::optional<Planner> planner_;
    bool missionControlOpened_ = false;
    bool visitPhaseBegun_ = false;
};

}  // namespace vantoro
