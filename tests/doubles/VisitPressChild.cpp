// visit-press-child RUN_DIRECTORY DISPLAY TARGET [JOURNAL]
//
// Over the simulated Mac this process shares with the test, creates the
// journaled navigator of DISPLAY in RUN_DIRECTORY (JOURNAL, by default
// "desktop-restore-visits.json"),
// selects the Space TARGET through Mission Control and stops itself (SIGSTOP)
// right after the press was proven, before the visit is confirmed, so the test
// can kill it with the visit journaled "unknown". Exits 0 when it was let go on
// and confirmed the visit, 1 on an error, 2 on bad arguments.
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>

#include <QCoreApplication>
#include <QCoro/QCoroTask>

#include "native/SpacesRuntime/visits/NativeDesktopVisitAdapter.h"
#include "native/SpacesRuntime/visits/RestoreDesktopVisit.h"
#include "native/SpacesRuntime/retirements/RunRetirementReceipts.h"
#include "platform/tasks/VirtualClock.h"

namespace {

using namespace vantoro;

// The real adapter, stopping this process once its press returned.
class StopAfterPress final : public DesktopVisitAdapter {
public:
    explicit StopAfterPress(NativeSpaceAdapter& native) : inner_(native) {}

    Snapshot snapshot() override { return inner_.snapshot(); }
    Snapshot selectionSnapshot() override { return inner_.selectionSnapshot(); }
    uint64_t current(uint32_t display) override { return inner_.current(display); }
    Rect bounds(uint32_t display) override { return inner_.bounds(display); }
    Rect frame(const Window& window) override { return inner_.frame(window); }
    NativeFrameCapabilities frameCapabilities(const Window& window) override { return inner_.frameCapabilities(window); }
    QCoro::Task<void> setFrame(Window window, Rect target, uint64_t space, std::optional<FrameBox> expectedInitial,
                               std::function<bool()> valid, platform::CancellationToken cancellation) override {
        auto write = inner_.setFrame(window, target, space, expectedInitial, std::move(valid), cancellation);
        co_await write;
    }
    QCoro::Task<void> pause(platform::CancellationToken cancellation) override {
        auto pause = inner_.pause(cancellation);
        co_await pause;
    }
    QCoro::Task<void> select(uint64_t target, uint32_t display, std::function<bool()> valid, std::function<void(uint64_t)> beforePress,
                             platform::CancellationToken cancellation) override {
        auto press = inner_.select(target, display, std::move(valid), std::move(beforePress), cancellation);
        co_await press;
        std::raise(SIGSTOP);
    }

private:
    NativeDesktopVisitAdapter inner_;
};

QCoro::Task<void> selectOnce(std::string directory, uint32_t display, uint64_t target, std::string journal) {
    NativeSpaceAdapter native(NativeSpacePolicy::ownerQualification, std::nullopt);
    RestoreDesktopVisit visit(std::make_shared<StopAfterPress>(native), directory, display, journal, false,
                              RunRetirementReceipts::check());
    auto selection = visit.select(target, false, [] { return true; });
    co_await selection;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: visit-press-child RUN_DIRECTORY DISPLAY TARGET [JOURNAL]\n");
        return 2;
    }
    QCoreApplication application(argc, argv);
    platform::VirtualClock clock;
    platform::Clock::setCurrent(&clock);
    int status = 0;
    try {
        const std::string journal = argc == 5 ? argv[4] : DesktopVisitJournal::kRestoreVisits;
        auto task = selectOnce(argv[1], static_cast<uint32_t>(std::stoul(argv[2])), std::stoull(argv[3]), journal);
        QCoro::waitFor(task);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "visit-press-child: %s\n", error.what());
        status = 1;
    }
    platform::Clock::setCurrent(nullptr);
    return status;
}
