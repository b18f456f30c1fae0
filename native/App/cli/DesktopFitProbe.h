#pragma once

#include <algorithm>
#include <cstdio>
#include <functional>

#include <QCoro/QCoroTask>
#include <nlohmann/json.hpp>

#include "platform/tasks/Clock.h"

namespace vantoro {
class CaptureController;
}

namespace vantoro::cli {

// The plain "--probe-native-desktop-fit": arranges the main display's
// windows across native desktops, then restores them, on a controller of the
// probe's own. Evidence goes to `out`, the held line to `err`; answers 0 when
// both stages were confirmed, else 1.
class DesktopFitProbe {
public:
    // The whole probe ends this long after it started, whatever each stage took.
    static constexpr double kDeadlineSeconds = 300;
    static constexpr double kStageSeconds = 120;
    static constexpr const char* kHeldPrefix = "HELD: native desktop fit/restore was not confirmed; no effect replay. ";
    static constexpr const char* kAwaitingReviewText = "Desktop restoration remains held for local review.";

    // A stage stays valid until kStageSeconds after it began, never past the
    // probe's deadline. Uptime never moves back, so once over it stays over.
    class StageLimit {
    public:
        StageLimit(const platform::Clock& clock, double deadline)
            : clock_(&clock), limit_(std::min(clock.uptimeSeconds() + kStageSeconds, deadline)) {}
        double limit() const { return limit_; }
        bool stillValid() const { return clock_->uptimeSeconds() < limit_; }

    private:
        const platform::Clock* clock_;
        double limit_;
    };

    // What the probe asks of the capture controller.
    struct Stages {
        using StillValid = std::function<bool()>;
        std::function<QCoro::Task<void>(StillValid)> arrange;
        // Restores what the arrangement moved, never historical runs.
        std::function<QCoro::Task<void>(StillValid)> restore;
        std::function<nlohmann::ordered_json()> evidence;

        static Stages of(CaptureController& capture);
    };

    // `deadline` is in uptime seconds: kDeadlineSeconds after the mode began.
    DesktopFitProbe(Stages stages, double deadline, std::FILE* out, std::FILE* err)
        : stages_(std::move(stages)), deadline_(deadline), out_(out), err_(err) {}

    QCoro::Task<int> run();

private:
    void writeEvidence();
    void writeElapsed(const char* key, double started);
    int held(const std::exception_ptr& error);

    Stages stages_;
    double deadline_;
    std::FILE* out_;
    std::FILE* err_;
};

}  // namespace vantoro::cli
