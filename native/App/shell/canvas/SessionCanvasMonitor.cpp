#include <cmath>
#include <limits>

#include "native/App/activelayout/ActiveCanvasLayoutProbe.h"
#include "native/App/activelayout/CanvasLayoutReadback.h"
#include "native/App/canvas/NativeCapCutCanvasPlan.h"
#include "native/App/capcut/CapCutFullscreenRefresh.h"
#include "native/App/shell/base/ShellClock.h"
#include "native/App/shell/canvas/CanvasMonitorRequest.h"
#include "native/App/shell/canvas/SessionCanvas.h"
#include "native/App/shell/session/HelperEventMembers.h"
#include "native/SpacesRuntime/fullscreen/NativeCanonicalTransientForeground.h"
#include "native/SpacesRuntime/fullscreen/NativeFullscreenCaptureSource.h"
#include "platform/mac/DisplayServices.h"
#include "platform/mac/FrontmostApplication.h"
#include "platform/tasks/CancellationToken.h"
#include "platform/tasks/Clock.h"

namespace vantoro::shell {
namespace {

using Members = HelperEventMembers;
using nlohmann::json;

constexpr std::chrono::milliseconds kTickPeriod{500};
// Lets pending events (local input, helper events) run between a sample and its judgment.
constexpr std::chrono::milliseconds kDecisionYield{1};
constexpr int64_t kLargestRequestSide = 3840;
// Settle-path samples of one window before its layout counts as settled.
constexpr int64_t kSettledAfter = 3;
// The smallest canvas a compatibility app's native-fullscreen window is read at.
constexpr double kFullscreenFloorWidth = 1280;
constexpr double kFullscreenFloorHeight = 360;
constexpr int64_t kCanvasStage = 9;
constexpr int64_t kSettledCode = 5;
constexpr int64_t kGateHeldCode = 6;

std::optional<int64_t> requestSide(const json& request, const char* key) {
    const auto side = Members::integer(request, key);
    if (!side || *side < 1 || *side > kLargestRequestSide) return std::nullopt;
    return side;
}

std::optional<CapCutFullscreenRefresh::Target> detectCapCut(uint32_t display) {
    try {
        return CapCutFullscreenRefresh::detect(display);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

const platform::Size* readabilityFloor(const std::optional<SourcePreservingCanvasPlan>& plan) {
    if (!plan) return nullptr;
    const auto* readability = std::get_if<SourcePreservingCanvasPlan::CapCutReadability>(&plan->basis);
    return readability ? &readability->floor : nullptr;
}

// The sampled window is the compatibility app's own native-fullscreen window.
bool nativeFullscreenSample(const ActiveCanvasLayout& layout, uint32_t display) {
    if (!NativeCapCutCanvasPlan::isCompatibilityApp(layout.pid)) return false;
    try {
        const auto source = NativeFullscreenCaptureSource::captureBeforeAdapt(display);
        return source && source->window.id == layout.window && source->window.pid == layout.pid &&
               source->window.processEpoch == layout.birth && source->space == layout.space;
    } catch (const std::exception&) {
        return false;
    }
}

// A side the canvas must keep at least, in whole points; nothing when it is not a usable number.
std::optional<int64_t> minimumSide(double reference, double required) {
    const double side = std::ceil(std::max(reference, required));
    if (!std::isfinite(side) || side < 0 || side >= static_cast<double>(std::numeric_limits<int64_t>::max())) {
        return std::nullopt;
    }
    return static_cast<int64_t>(side);
}

}  // namespace

void SessionCanvas::startMonitor() {
    cancelMonitor();
    const SessionDisplayFacts facts = host_.sessionCapture().displayFacts();
    if (Members::boolean(displayRequest_, "virtual") != true || !facts.virtualDisplay || !facts.nativeSpaces) return;
    CanvasMonitorRun run;
    run.operation = session_.operation();
    run.session = session_.activeSession();
    const auto refresh = host_.sessionCapture().capCutRefreshTarget();
    run.capCutGate = CapCutForegroundRefreshGate::forRefresh(refresh ? std::optional(refresh->identity()) : std::nullopt);
    monitor_ = platform::MainTask::start([this, alive = std::weak_ptr<bool>(alive_), run](platform::CancellationToken token) {
        return runMonitor(this, alive, run, token);
    });
}

QCoro::Task<void> SessionCanvas::runMonitor(SessionCanvas* canvas, std::weak_ptr<bool> alive, CanvasMonitorRun run,
                                            platform::CancellationToken token) {
    for (;;) {
        try {
            auto pause = platform::Clock::current().pause(kTickPeriod, token);
            co_await std::move(pause);
        } catch (const platform::CancellationError&) {
            co_return;
        }
        if (alive.expired() || !canvas->monitorMayGoOn(run)) co_return;
        const json request = CanvasMonitorRequest::of(canvas->viewportRequests_);
        const Tick foreground = canvas->foregroundTick(run, request);
        if (foreground == Tick::end) co_return;
        if (foreground == Tick::next) continue;
        const auto sample = canvas->sampleLayout(run, request);
        if (!sample) continue;
        try {
            auto yield = platform::Clock::current().pause(kDecisionYield, token);
            co_await std::move(yield);
        } catch (const platform::CancellationError&) {
            co_return;
        }
        if (alive.expired() || canvas->decideLayout(run, request, *sample) == Tick::end) co_return;
    }
}

bool SessionCanvas::monitorMayGoOn(const CanvasMonitorRun& run) const {
    return host_.connected() && session_.operation() == run.operation && session_.activeSession() == run.session;
}

void SessionCanvas::restartCapture(const json& request, std::optional<CaptureCanvasIntent> intent) {
    monitor_.reset();
    host_.restartCaptureForCanvas(request, std::move(intent));
}

void SessionCanvas::finishSettledTransition() {
    if (session_.sourceTransitionPending() && gateSettled()) host_.finishDisplayTransition();
}

// The app in front, and CapCut entering or leaving full screen in front.
SessionCanvas::Tick SessionCanvas::foregroundTick(CanvasMonitorRun& run, const json& request) {
    const auto front = platform::FrontmostApplication::current();
    if (!front) return Tick::next;
    // A system notification presenter in front says nothing about the owner's app.
    if (NativeCanonicalTransientForeground::systemNotice(front->bundleIdentifier, front->executablePath)) {
        return Tick::next;
    }
    const uint32_t display = host_.sessionCapture().displayFacts().display;
    auto& gate = run.capCutGate;
    if (const auto target = detectCapCut(display)) {
        const bool alreadyHandled = gate.fired || (gate.active == target->identity() && !gate.departed);
        if (!alreadyHandled && !session_.sourceTransitionPending()) {
            run.capCutPreparationOpened = true;
            host_.beginDisplayPreparation();
        }
        if (gate.observe(target->identity(), true)) {
            restartCapture(request, std::nullopt);
            return Tick::end;
        }
        return Tick::next;
    }
    if (NativeCapCutCanvasPlan::isCompatibilityApp(front->bundleIdentifier, front->executablePath)) {
        gate.noteCompatibilityAppInFront();
        host_.sessionCapture().refillCapCutMainPage();
        return Tick::next;
    }
    const auto refresh = host_.sessionCapture().capCutRefreshTarget();
    if (refresh && !refresh->ownerNavigatedAway()) {
        const auto read = refresh->read();
        // The refresh is still under way in front.
        if (!read || read->fullscreen || front->pid == refresh->identity().pid) {
            gate.noteCompatibilityAppInFront();
            return Tick::next;
        }
    }
    noteCapCutLeftFront(run);
    return Tick::proceed;
}

void SessionCanvas::noteCapCutLeftFront(CanvasMonitorRun& run) {
    run.capCutGate.noteDeparture(CapCutFullscreenRefresh::preflightIdentity());
    if (run.capCutPreparationOpened) {
        run.capCutPreparationOpened = false;
        host_.finishDisplayTransition();
    }
}

std::optional<CanvasLayoutSample> SessionCanvas::sampleLayout(CanvasMonitorRun& run, const json& request) {
    if (!requestSide(request, "width") || !requestSide(request, "height")) return std::nullopt;
    const SessionDisplayFacts facts = host_.sessionCapture().displayFacts();
    const platform::Size* floor = readabilityFloor(facts.sourceCanvasPlan);
    CanvasLayoutSample sample;
    if (floor) {
        sample.reference = *floor;
    } else if (facts.originalSourceSize) {
        sample.reference = *facts.originalSourceSize;
    } else {
        return std::nullopt;
    }
    sample.epoch = host_.sessionCapture().interactionEpoch();
    try {
        sample.layout = ActiveCanvasLayoutProbe::sample(facts.display, 0, 0, std::nullopt);
    } catch (const std::exception&) {
        run.forgetSample();
        return std::nullopt;
    }
    if (Members::boolean(request, "virtual") == true && nativeFullscreenSample(sample.layout, facts.display)) {
        sample.reference.width = floor && floor->width >= kFullscreenFloorWidth ? floor->width : kFullscreenFloorWidth;
        sample.reference.height = floor && floor->height >= kFullscreenFloorHeight ? floor->height : kFullscreenFloorHeight;
    }
    return sample;
}

// After the yield: the sample still holds, then it either settles, finishes
// a pending transition, or is offered to the canvas gate as a new canvas.
SessionCanvas::Tick SessionCanvas::decideLayout(CanvasMonitorRun& run, const json& request, const CanvasLayoutSample& sample) {
    if (!monitorMayGoOn(run)) return Tick::end;
    if (host_.sessionCapture().interactionEpoch() != sample.epoch) return Tick::next;
    const uint32_t display = host_.sessionCapture().displayFacts().display;
    const auto bounds = platform::DisplayServices::bounds(display);
    if (!bounds || !CanvasLayoutReadback::matches(sample.layout, display, *bounds)) {
        run.forgetSample();
        return Tick::next;
    }
    if (host_.sessionCapture().interactionEpoch() != sample.epoch) return Tick::next;
    const auto decision = host_.sessionCapture().judgeCanvasLayout(sample.layout, sample.epoch);
    const std::string key = CanvasMonitorRun::keyOf(sample.layout);
    if (key != run.sampleKey) {
        run.sampleKey = key;
        run.sampleRepeats = 0;
    }
    if (key == run.settledKey) {
        finishSettledTransition();
        return Tick::next;
    }
    if (sample.layout.compatible && !decision.visibilityPreserved && host_.sessionCapture().displayFacts().sourceCanvasPlan) {
        if (++run.sampleRepeats < kSettledAfter) return Tick::next;
        run.settledKey = key;
        run.sampleRepeats = 0;
        host_.sessionCapture().noteDiagnosticEvent(kCanvasStage, 0, kSettledCode, 1);
        finishSettledTransition();
        return Tick::next;
    }
    run.sampleRepeats = 0;
    return offerIntent(request, sample, decision);
}

SessionCanvas::Tick SessionCanvas::offerIntent(const json& request, const CanvasLayoutSample& sample,
                                               const SourceOverflowBaseline::Decision& decision) {
    const double now = uptime();
    const ActiveCanvasLayout& layout = sample.layout;
    CaptureCanvasIntent intent = CanvasMonitorRequest::offered(request, displayRequest_);
    if (layout.compatible || now < session_.applicationsPreparationUntil()) {
        const double requiredWidth = decision.visibilityPreserved ? decision.width : layout.requiredWidth;
        const double requiredHeight = decision.visibilityPreserved ? decision.height : layout.requiredHeight;
        const auto width = minimumSide(sample.reference.width, requiredWidth);
        const auto height = minimumSide(sample.reference.height, requiredHeight);
        if (!width || !height) return Tick::next;
        intent.mode = CaptureCanvasIntent::Mode::compatible;
        intent.minimumWidth = *width;
        intent.minimumHeight = *height;
    }
    intent.pid = layout.pid;
    intent.birth = layout.birth;
    intent.window = layout.window;
    intent.space = layout.space;
    if (auto released = gate_.observe(intent, canvasKey_, now)) {
        restartCapture(request, std::move(released));
        return Tick::end;
    }
    if (gate_.candidate && !session_.sourceTransitionPending()) host_.beginDisplayPreparation();
    finishSettledTransition();
    if (!gate_.held) return Tick::next;
    host_.sessionCapture().noteDiagnosticEvent(kCanvasStage, 0, kGateHeldCode, 1);
    // The viewer is not left waiting on a transition the held gate will not make.
    if (session_.sourceTransitionPending()) host_.finishDisplayTransition();
    return Tick::end;
}

}  // namespace vantoro::shell
