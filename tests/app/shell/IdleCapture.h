#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include <QCoro/QCoroTask>
#include <nlohmann/json.hpp>

#include "native/App/shell/session/CaptureStop.h"
#include "native/App/shell/session/SessionCapture.h"
#include "native/App/shell/session/SessionStartControl.h"

namespace vantoro::testing {

// A capture for delegate tests that do not stream: every call succeeds at
// once, and its stop failure is held only while a test sets `stopFailure`.
class IdleCapture final : public shell::CaptureStop, public shell::SessionCapture, public shell::SessionStartControl {
public:
    QCoro::Task<void> stopFully() override { co_return; }
    bool holdsPrivateDisplay() const override { return false; }
    void connectOutputs(Transport&) override {}
    void setCallbacks(shell::SessionCaptureCallbacks) override {}
    shell::SessionStartControl& startControl() override { return *this; }
    QCoro::Task<void> start(nlohmann::json, shell::SessionStartControl::StillValid, FailureHandler, std::optional<platform::Size>,
                            bool, CaptureDisplayResize) override {
        co_return;
    }
    QCoro::Task<void> stopForStart(CaptureStopRequest) override { co_return; }
    CaptureInPlaceResize inPlaceResize(const nlohmann::json&, const CaptureInPlaceResize::Occasion&) const override { return {}; }
    bool parked() const override { return false; }
    void requireFreshConnectionReady(std::optional<bool>, CaptureDisplayResize) override {}
    void retainPrimaryFailure(const std::exception_ptr&) override {}
    QCoro::Task<void> park(std::chrono::seconds) override { co_return; }
    QCoro::Task<std::optional<std::string>> desktopStep(nlohmann::json, uint32_t, shell::SessionCapture::StillValid,
                                                        double) override {
        co_return std::nullopt;
    }
    QCoro::Task<void> reapplyGestureWindows() override { co_return; }
    uint64_t interactionEpoch() const override { return 0; }
    shell::SessionDisplayFacts displayFacts() const override { return {}; }
    void noteDiagnosticEvent(int64_t, int64_t, int64_t, int64_t) override {}
    void noteDiagnosticEventAt(uint64_t, int64_t, int64_t, int64_t, int64_t) override {}
    std::pair<int64_t, int64_t> frameCounts() const override { return {0, 0}; }
    std::optional<CapCutRefreshWindow> capCutRefreshTarget() const override { return std::nullopt; }
    SourceOverflowBaseline::Decision judgeCanvasLayout(const ActiveCanvasLayout&, uint64_t) override { return {}; }
    void refillCapCutMainPage() override {}
    bool holdsStopFailure() const override { return stopFailure; }
    void expireOverdueCapCutExit() override {}
    bool releasedCapCutCleanupReconcilable() const override { return true; }
    QCoro::Task<void> reconcileRetiredNativeDisplay() override { co_return; }
    void requireFreshConnectionReady(std::optional<bool>) override {}
    void retainSessionFailure(SessionFailureReason) override {}
    void keyframe() override {}
    void resetFrameRates() override {}
    void setViewerRefresh(int64_t) override {}
    void setViewerFrameRate(int64_t) override {}
    void setNetworkBitrate(int64_t) override {}
    void setLocalPath(bool) override {}
    void noteViewerReport(int64_t, int64_t, int64_t, int64_t) override {}
    void noteUserInteraction() override {}
    int64_t workspaceCount() const override { return 0; }

    bool stopFailure = false;
};

}  // namespace vantoro::testing
