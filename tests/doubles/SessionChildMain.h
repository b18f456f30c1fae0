#pragma once

// The frame shared by the child programs that drive a Spaces session over the
// simulated Mac to a chosen journal state and stop themselves there, so a test
// can kill them at that point: the arguments, the calibration child role, the
// journal read and the exit status.

#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <QCoreApplication>
#include <QTimer>
#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/session/NativeSpacesSession.h"
#include "platform/tasks/ChildProgramClock.h"

namespace vantoro::doubles {

// The intents of the run's journal as it stands on disk; none before its first commit.
inline nlohmann::json journalIntents(const std::filesystem::path& run) {
    const auto bytes = DurableJournal::readSecure(run / DurableJournal::kFileName);
    if (!bytes) return nlohmann::json::array();
    return nlohmann::json::parse(*bytes).at("intents");
}

// Stops this process (SIGSTOP) the first time it is asked while `reached` holds.
class StopOnce {
public:
    explicit StopOnce(std::function<bool()> reached) : reached_(std::move(reached)) {}

    void check() {
        if (stopped_ || !reached_()) return;
        stopped_ = true;
        std::raise(SIGSTOP);
    }

private:
    std::function<bool()> reached_;
    bool stopped_ = false;
};

using SessionChildWork = std::function<QCoro::Task<void>(std::filesystem::path run, uint32_t display)>;

inline QCoro::Task<void> runAndExit(std::string name, SessionChildWork work, std::filesystem::path run, uint32_t display) {
    int status = 0;
    try {
        auto task = work(run, display);
        co_await std::move(task);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), error.what());
        status = 1;
    }
    QCoreApplication::exit(status);
}

// `name RUN_DIRECTORY DISPLAY`: runs `work` and exits 0 when it completed, 1 on
// an error, 2 on bad arguments. With "--owned-sticky-calibration-child" the
// program is the calibration child its own session starts, and exits with
// that child's status.
inline int runSessionChild(int argc, char** argv, const char* name, SessionChildWork work) {
    // The session's budgets are real time: measured on the child's own time,
    // a child starved by a loaded machine does not see them run out.
    platform::ChildProgramClock::select();
    if (argc == 2 && std::strcmp(argv[1], "--owned-sticky-calibration-child") == 0) {
        return NativeSpacesSession::runOwnedStickyCalibrationChild();
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s RUN_DIRECTORY DISPLAY\n", name);
        return 2;
    }
    const std::filesystem::path run = argv[1];
    const auto display = static_cast<uint32_t>(std::stoul(argv[2]));
    QCoreApplication application(argc, argv);
    QTimer::singleShot(0, &application, [name, work, run, display] { runAndExit(name, work, run, display); });
    return application.exec();
}

}  // namespace vantoro::doubles
