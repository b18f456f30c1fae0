#include <cmath>
#include <limits>

#include "native/App/activelayout/ActiveCanvasLayoutProbe.h"
#include "native/App/activelayout/CanvasLayoutReadback.h"
#include "native/App/canvas/NativeCapCutCanvasPlan.h"
#include "native/App/capcut/CapCutFullscreenRefresh.h"
#include "native/App/shell/AppDelegate.h"
#include "native/App/shell/CanvasMonitorRequest.h"
#include "native/App/shell/HelperEventMembers.h"
#include "native/App/shell/ShellClock.h"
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

// Only a capture on the private display with the windows on the Mac's own
// Spaces has a canvas to keep fitting.
void AppDelegate::startCanvasMonitor() {
    canvas_.cancelMonitor();
    const SessionDisplayFacts facts = sessionCapture().displayFacts();
    if (Members::boolean(canvas_.displayRequest(), "virtual") != true || !facts.virtualDisplay || !facts.nativeSpaces) return;
    CanvasMonitorRun run;
    run.operation = session_.operation();
    run.session = session_.activeSession();
    const auto refresh = sessionCapture().capCutRefreshTarget();
    run.capCutGate = CapCutForegroundRefreshGate::forRefresh(refresh ? std::optional(refresh->identity()) : std::nullopt);
    canvas_.startMonitor([self = QPointer<AppDelegate>(this), run](platform::CancellationToken token) {
        return runCanvasMonitor(self, run, token);
    });
}

QCoro::Task<void> AppDelegate::runCanvasMonitor(QPointer<AppDelegate> self, CanvasMonitorRun run,
                                                platform::CancellationToken token) {
    for (;;) {
        try {
            auto pause = platform::Clock::current().pause(kTickPeriod, token);
            co_await std::move(pause);
        } catch (const platform::CancellationError&) {
            co_return;
        }
        if (!self || !self->canvasMonitorMayGoOn(run)) co_return;
        const json request = CanvasMonitorRequest::of(self->canvas_.viewportRequests());
        const CanvasTick foreground = self->canvasForegroundTick(run, request);
        if (foreground == CanvasTick::end) co_return;
        if (foreground == CanvasTick::next) continue;
        const auto sample = self->sampleCanvasLayout(run, request);
        if (!sample) continue;
        try {
            auto yield = platform::Clock::current().pause(kDecisionYield, token);
            co_await std::move(yield);
        } catch (const platform::CancellationError&) {
            co_return;
        }
        if (!self || self->decideCanvasLayout(run, request, *sample) == CanvasTick::end) co_return;
    }
}

bool AppDelegate::canvasMonitorMayGoOn(const CanvasMonitorRun& run) const {
    return state_.enabled && session_.operation() == run.operation && session_.activeSession() == run.session &&
           state_.phase == "connected";
}

void AppDelegate::restartCaptureForCanvas(const json& request, std::optional<CaptureCanvasIntent> intent) {
    input_.release(true);
    // The restart replaces this monitor; the capture it starts brings its own.
    canvas_.releaseMonitor();
    startCapture(request, PhysicalDisplayRecoveryPolicy::Session::continuing, FitRestoring::no, std::move(intent));
}

void AppDelegate::finishSettledTransition() {
    if (session_.sourceTransitionPending() && canvas_.gateSettled()) {
        sendDisplayStatus("", LayoutChange::changed, Preparation::finish);
    }
}

// The app in front, and CapCut entering or leaving full screen in front.
AppDelegate::CanvasTick AppDelegate::canvasForegroundTick(CanvasMonitorRun& run, const json& request) {
    const auto front = platform::FrontmostApplication::current();
    if (!front) return CanvasTick::next;
    // A system notification presenter in front says nothing about the owner's app.
    if (NativeCanonicalTransientForeground::systemNotice(front->bundleIdentifier, front->executablePath)) {
        return CanvasTick::next;
    }
    const uint32_t display = sessionCapture().displayFacts().display;
    auto& gate = run.capCutGate;
    if (const auto target = detectCapCut(display)) {
        const bool alreadyHandled = gate.fired || (gate.active == target->identity() && !gate.departed);
        if (!alreadyHandled && !session_.sourceTransitionPending()) {
            run.capCutPreparationOpened = true;
            beginDisplayPreparation();
        }
        if (gate.observe(target->identity(), true)) {
            restartCaptureForCanvas(request, std::nullopt);
            return CanvasTick::end;
        }
        return CanvasTick::next;
    }
    if (NativeCapCutCanvasPlan::isCompatibilityApp(front->bundleIdentifier, front->executablePath)) {
        gate.noteCompatibilityAppInFront();
        sessionCapture().refillCapCutMainPage();
        return CanvasTick::next;
    }
    const auto refresh = sessionCapture().capCutRefreshTarget();
    if (refresh && !refresh->ownerNavigatedAway()) {
        const auto read = refresh->read();
        // The refresh is still under way in front.
        if (!read || read->fullscreen || front->pid == refresh->identity().pid) {
            gate.noteCompatibilityAppInFront();
            return CanvasTick::next;
        }
    }
    noteCapCutLeftFront(run);
    return CanvasTick::proceed;
}

void AppDelegate::noteCapCutLeftFront(CanvasMonitorRun& run) {
    run.capCutGate.noteDeparture(CapCutFullscreenRefresh::preflightIdentity());
    if (run.capCutPreparationOpened) {
        run.capCutPreparationOpened = false;
        sendDisplayStatus("", LayoutChange::changed, Preparation::finish);
    }
}

std::optional<CanvasLayoutSample> AppDelegate::sampleCanvasLayout(CanvasMonitorRun& run, const json& request) {
    if (!requestSide(request, "width") || !requestSide(request, "height")) return std::nullopt;
    const SessionDisplayFacts facts = sessionCapture().displayFacts();
    const platform::Size* floor = readabilityFloor(facts.sourceCanvasPlan);
    CanvasLayoutSample sample;
    if (floor) {
        sample.reference = *floor;
    } else if (facts.originalSourceSize) {
        sample.reference = *facts.originalSourceSize;
    } else {
        return std::nullopt;
    }
    sample.epoch = sessionCapture().interactionEpoch();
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
AppDelegate::CanvasTick AppDelegate::decideCanvasLayout(CanvasMonitorRun& run, const json& request,
                                                        const CanvasLayoutSample& sample) {
    if (!canvasMonitorMayGoOn(run)) return CanvasTick::end;
    if (sessionCapture().interactionEpoch() != sample.epoch) return CanvasTick::next;
    const uint32_t display = sessionCapture().displayFacts().display;
    const auto bounds = platform::DisplayServices::bounds(display);
    if (!bounds || !CanvasLayoutReadback::matches(sample.layout, display, *bounds)) {
        run.forgetSample();
        return CanvasTick::next;
    }
    if (sessionCapture().interactionEpoch() != sample.epoch) return CanvasTick::next;
    const auto decision = sessionCapture().judgeCanvasLayout(sample.layout, sample.epoch);
    const std::string key = CanvasMonitorRun::keyOf(sample.layout);
    if (key != run.sampleKey) {
        run.sampleKey = key;
        run.sampleRepeats = 0;
    }
    if (key == run.settledKey) {
        finishSettledTransition();
        return CanvasTick::next;
    }
    if (sample.layout.compatible && !decision.visibilityPreserved && sessionCapture().displayFacts().sourceCanvasPlan) {
        if (++run.sampleRepeats < kSettledAfter) return CanvasTick::next;
        run.settledKey = key;
        run.sampleRepeats = 0;
        sessionCapture().noteDiagnosticEvent(kCanvasStage, 0, kSettledCode, 1);
        finishSettledTransition();
        return CanvasTick::next;
    }
    run.sampleRepeats = 0;
    return offerCanvasIntent(request, sample, decision);
}

AppDelegate::CanvasTick AppDelegate::offerCanvasIntent(const json& request, const CanvasLayoutSample& sample,
                                                       const SourceOverflowBaseline::Decision& decision) {
    const double now = uptime();
    const ActiveCanvasLayout& layout = sample.layout;
    CaptureCanvasIntent intent = CanvasMonitorRequest::offered(request, canvas_.displayRequest());
    if (layout.compatible || now < session_.applicationsPreparationUntil()) {
        const double requiredWidth = decision.visibilityPreserved ? decision.width : layout.requiredWidth;
        const double requiredHeight = decision.visibilityPreserved ? decision.height : layout.requiredHeight;
        const auto width = minimumSide(sample.reference.width, requiredWidth);
        const auto height = minimumSide(sample.reference.height, requiredHeight);
        if (!width || !height) return CanvasTick::next;
        intent.mode = CaptureCanvasIntent::Mode::compatible;
        intent.minimumWidth = *width;
        intent.minimumHeight = *height;
    }
    intent.pid = layout.pid;
    intent.birth = layout.birth;
    intent.window = layout.window;
    intent.space = layout.space;
    auto& gate = canvas_.gate();
    if (auto released = gate.observe(intent, canvas_.canvasKey(), now)) {
        restartCaptureForCanvas(request, std::move(released));
        return CanvasTick::end;
    }
    if (gate.candidate && !session_.sourceTransitionPending()) beginDisplayPreparation();
    finishSettledTransition();
    if (!gate.held) return CanvasTick::next;
    sessionCapture().noteDiagnosticEvent(kCanvasStage, 0, kGateHeldCode, 1);
    // The viewer is not left waiting on a transition the held gate will not make.
    if (session_.sourceTransitionPending()) sendDisplayStatus("", LayoutChange::changed, Preparation::finish);
    return CanvasTick::end;
}

}  // namespace vantoro::shell
