#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

#include <QCoro/QCoroTask>

#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/adapter/NativeSpaceAdapter.h"
#include "native/SpacesRuntime/model/LocalSpaceAuthority.h"
#include "native/SpacesRuntime/model/ReviewedPosition.h"
#include "native/SpacesRuntime/session/SessionActivity.h"
#include "platform/tasks/CancellationToken.h"

namespace vantoro {

// The one-shot correction after a reviewed partial restore: one window of a
// held run goes back to the original position of one confirmed frame
// intent. It is narrowly pinned: the run's journal byte for byte as
// reviewed, the desktop and the window exactly as reviewed, the main display
// in the one configuration the incident had (display 1, not mirrored, I/O
// mode 54, its Space 3 current), all within 8 seconds of the writer lock.
// The write is begun in "frame-correction-visits.json" before it happens and
// settled only after three exact read-backs of the original frame and a
// final proof; a failure after the begin leaves it holding the run.
class ReviewedPositionCorrection {
public:
    using LocalAuthority = std::function<std::optional<LocalSpaceAuthority>()>;

    static constexpr double kBudgetSeconds = 8;
    static constexpr uint32_t kDisplay = 1;
    static constexpr int32_t kIODisplayMode = 54;
    static constexpr uint64_t kSpace = 3;

    // What the correction reads and sets of its session.
    struct Session {
        NativeSpaceAdapter& adapter;
        DurableJournal& journal;
        std::filesystem::path directory;
        SessionActivity& activity;
    };

    ReviewedPositionCorrection(Session session, ReviewedPosition reviewed, LocalAuthority localAuthority,
                               platform::CancellationToken cancellation);

    QCoro::Task<void> run();

private:
    // The correction's own gate: not cancelled, within its budget, the
    // reviewer's authority unchanged and the main display as pinned.
    bool gate() const;
    // The gate, and the window still alone on its Space at the reviewed or the original frame.
    bool writeGate() const;
    // Which of the two frames the write gate found, when it passes.
    std::optional<FrameBox> writeGateFrame() const;
    // The display still on the frame's Space at its bounds, the window alone there.
    bool stillThere() const;
    FrameIntent reviewedFrame() const;
    // The desktop and the window exactly as reviewed, on the pinned Space.
    void requireReviewedDesktop();
    QCoro::Task<void> settle();
    QCoro::Task<void> requireFinalProof();
    QCoro::Task<void> pause(std::chrono::milliseconds duration);

    Session session_;
    ReviewedPosition reviewed_;
    LocalAuthority localAuthority_;
    platform::CancellationToken cancellation_;
    LocalSpaceAuthority initial_;
    double deadline_ = 0;
    FrameIntent frame_;
    Snapshot before_;
    uint32_t display_ = 0;
    Rect bounds_;
};

}  // namespace vantoro
