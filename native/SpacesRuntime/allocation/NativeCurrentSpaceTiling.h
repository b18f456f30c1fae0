#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>

#include <QCoro/QCoroTask>

#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/adapter/NativeSpaceAdapter.h"
#include "native/SpacesRuntime/model/Authority.h"
#include "native/SpacesRuntime/operations/CurrentSpaceTile.h"
#include "native/SpacesRuntime/session/SessionActivity.h"
#include "platform/tasks/CancellationToken.h"

namespace vantoro {

// One tiling of the display's current desktop alone, under the writer lock:
// the at most two visible actionable windows that are on that desktop alone
// take their cells, each frame journaled as prepared, unknown just before its
// one write, and confirmed with the frame read back once it settled. A write
// whose outcome is not proven stays unknown and holds the run; the window is
// never written again. A tiling of the same desktop, area and windows as the
// last completed one writes nothing.
class NativeCurrentSpaceTiling {
public:
    using AuthorityRead = std::function<Authority()>;

    static constexpr double kBudgetSeconds = 10;

    // What the tiling reads and writes of its session.
    struct Session {
        NativeSpaceAdapter& adapter;
        DurableJournal& journal;
        std::filesystem::path directory;
        SessionActivity& activity;
        const bool& complete;
        const bool& awaitingReview;
        CurrentSpaceTile& last;
    };

    NativeCurrentSpaceTiling(Session session, uint32_t display, AuthorityRead authority,
                             platform::CancellationToken cancellation);

    // Returns at once, doing nothing, while the session runs, before an
    // allocation completed or while it awaits review, and when the current
    // Space is not an ordinary desktop. NativeSpaceFailure::unsupported
    // without a current Space or a usable area, `cancelled` once the gate,
    // the current Space or a window's membership no longer holds, `capacity`
    // for more than two windows (before any write) or a frame that did not
    // settle in its cell (its intent confirmed with what was read).
    QCoro::Task<void> run();

private:
    bool standsAside() const;
    bool valid() const;
    // The gate holds, the display still shows the desktop and the window is
    // still on it alone, not in full screen.
    void requireStillThere(const Window& window) const;
    QCoro::Task<void> tile(Window window, int64_t slot, int64_t count);
    // The frame read back until it settles (FrameSettling).
    QCoro::Task<Rect> settledFrame(Window window);

    Session session_;
    uint32_t display_;
    AuthorityRead authority_;
    platform::CancellationToken cancellation_;
    uint64_t space_ = 0;
    Rect bounds_;
    Authority initial_;
};

}  // namespace vantoro
