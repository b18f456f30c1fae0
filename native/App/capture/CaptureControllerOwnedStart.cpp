// The capture start's road onto the private virtual display in native
// desktop mode: the source app before any display effect, the owned-display
// record prepared before the display exists, the adaptation that creates it
// (arming the record before and recording the display after each effect),
// the settling of compatibility apps, and the desktop and mirror route the
// stream then captures.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "native/App/activelayout/ActiveCanvasLayoutProbe.h"
#include "native/App/canvas/DesktopAdaptation.h"
#include "native/App/canvas/DesktopRoute.h"
#include "native/App/canvas/NativeCapCutCanvasPlan.h"
#include "native/App/canvas/NativeFullscreenInitialCanvasPlan.h"
#include "native/App/canvas/SourcePreservingCanvasPlan.h"
#include "native/App/capcut/CapCutFullscreenRefresh.h"
#include "native/App/capture/CaptureController.h"
#include "native/App/capture/fullscreen/CaptureFullscreenStart.h"
#include "native/App/capture/start/CaptureStartTexts.h"
#include "native/App/capture/start/OwnedDisplayStart.h"
#include "native/App/pairing/MacError.h"
#include "native/SpacesRuntime/adapter/NativeSpaceAdapter.h"
#include "native/SpacesRuntime/fullscreen/FullscreenReadValues.h"
#include "native/SpacesRuntime/fullscreen/NativeFullscreenCaptureSource.h"
#include "native/SpacesRuntime/fullscreen/NativeFullscreenSourceFailure.h"
#include "native/SpacesRuntime/model/NativeQualifiedStickyProvider.h"
#include "native/SpacesRuntime/runs/NativeSpaceStorage.h"
#include "native/SpacesRuntime/session/NativeSpacesSession.h"
#include "native/bridge/VTCurrentSpace.h"
#include "native/bridge/VTDesktopAdapter.h"
#include "platform/encoding/JsonWriter.h"
#include "platform/mac/DisplayServices.h"
#include "platform/mac/FrontmostApplication.h"
#include "platform/mac/RunningApplication.h"
#include "platform/tasks/Clock.h"

namespace vantoro {
namespace {

namespace Displays = platform::DisplayServices;

constexpr std::chrono::milliseconds kReclaimPause{150};
constexpr std::chrono::milliseconds kSettlingPause{100};
// The source app gets this long to be in front on an unchanged Space for
// kSettledSeconds; after it the start goes on whoever is in front.
constexpr double kSettlingSeconds = 4.0;
constexpr double kSettledSeconds = 1.2;

// The private display's canvas: the one the start planned, else the request's.
CaptureCanvasRequest ownedCanvas(const CaptureStartRun& run) {
    CaptureCanvasRequest canvas = run.canvas;
    if (run.plannedCanvas) {
        canvas.width = run.plannedCanvas->width;
        canvas.height = run.plannedCanvas->height;
        canvas.scale = run.plannedCanvas->scale;
    }
    return canvas;
}

// A compatibility app draws its interface too small to read on the portrait
// canvas of 1260 x 2268 at scale 2; at 1280 x 2304 and scale 1 it stays legible.
bool asksReadableCanvas(const CaptureCanvasRequest& canvas) {
    return canvas.width == 1260 && canvas.height == 2268 && canvas.scale == 2;
}
constexpr NativeFullscreenCanvas kReadableCanvas{1280, 2304, 1};

bool probesInitialCanvas(const std::vector<std::string>& arguments) {
    return std::find(arguments.begin(), arguments.end(), NativeFullscreenInitialCanvasPlan::option) != arguments.end();
}

// Where the fit starts: the adapted plan's canvas at the route's scale, else
// the probe's initial canvas, else the display as the route shows it.
NativeFullscreenCanvasPolicy::Applied fitStartCanvas(const std::optional<SourcePreservingCanvasPlan>& plan,
                                                     const CaptureStartRun& run, int64_t routeScale) {
    if (plan && plan->mode == SourcePreservingCanvasPlan::Mode::adapted) {
        return NativeFullscreenCanvasPolicy::Planned{*plan, NativeFullscreenCanvas{plan->width, plan->height, routeScale}};
    }
    if (run.initialCanvas) return *run.initialCanvas;
    return NativeFullscreenCanvasPolicy::DisplaySize{};
}

bool compatibilitySourceApp(int32_t pid) {
    const auto app = platform::RunningApplication::withPid(pid);
    return app && NativeCapCutCanvasPlan::isCompatibilityApp(app->bundleIdentifier, app->executablePath);
}

bool compatibilityAppRunning() {
    for (const auto& app : platform::RunningApplication::all()) {
        if (NativeCapCutCanvasPlan::isCompatibilityApp(app.bundleIdentifier, app.executablePath)) return true;
    }
    return false;
}

}  // namespace

QCoro::Task<void> CaptureController::startOnOwnedDisplay(CaptureStartRun& run) {
    prepareOwnedSource(run);
    if (run.layoutRequired) {
        auto baseline = takeOverflowBaseline(run);
        co_await std::move(baseline);
        // A source that fits no adapted canvas stays on its own display.
        if (geometry_.keepsOriginalDisplay()) {
            keepCapturedDisplayScale(run);
            co_return;
        }
    }
    planCapCutRefresh(run);
    bindOwnedAdapter(run);
    // Every way out ends the task that keeps the source app in front.
    OwnedDisplayStart owned;
    prepareOwnedDisplayRecord(run);
    auto adapting = adaptOwnedDisplay(run, owned);
    co_await std::move(adapting);
    auto routing = routeOwnedDisplay(run);
    co_await std::move(routing);
}

void CaptureController::prepareOwnedSource(CaptureStartRun& run) {
    // CapCut under a refresh is no fullscreen source, and its own canvas
    // plan keeps it whole, so it needs no overflow baseline.
    if (capCut_.refresh()) return;
    run.layoutRequired = run.minimumLogicalSize.has_value();
    // The initial-canvas probe names its source itself and reads it once the
    // display is about to be prepared.
    if (probesInitialCanvas(processArguments_)) return;
    // The route probe captures no source: it looks for none.
    run.firstSource = run.probesRouteOnly() ? std::nullopt : firstFullscreenReading(run);
    // The app layout needs the overflow baseline taken before any display
    // effect; a compatible layout or a compatibility app needs it too.
    run.layoutRequired = run.layoutRequired || (run.firstSource && compatibilitySourceApp(run.firstSource->window.pid));
    try {
        const auto layout = ActiveCanvasLayoutProbe::sample(run.captured, static_cast<double>(run.canvas.width),
                                                            static_cast<double>(run.canvas.height), run.firstSource);
        run.layoutRequired = run.layoutRequired || layout.compatible;
    } catch (const std::exception&) {
        // An unreadable layout is no layout.
    }
}

void CaptureController::planOwnedCanvas(CaptureStartRun& run) const {
    run.initialCanvas = NativeFullscreenInitialCanvasPlan::parse(processArguments_, localOwnedFullscreenProbe, run.canvas.width,
                                                                 run.canvas.height);
    const auto& plan = geometry_.canvasPlan();
    if (run.initialCanvas) {
        run.plannedCanvas = run.initialCanvas;
    } else if (plan && plan->mode == SourcePreservingCanvasPlan::Mode::adapted) {
        run.plannedCanvas = NativeFullscreenCanvas{plan->width, plan->height, plan->scale};
    }
    // The route probe makes no display of its own to plan.
    if (run.plannedCanvas && run.probesRouteOnly()) FullscreenReadValues::changed();
}

void CaptureController::bindOwnedAdapter(CaptureStartRun& run) {
    planOwnedCanvas(run);
    run.adapter = virtual_ ? virtual_ : std::make_shared<VTDesktopAdapter>();
    virtual_ = run.adapter;
    if (run.probesRouteOnly()) return;
    const uint32_t examined = examinedDisplay(run);
    const auto source = NativeFullscreenCaptureSource::captureBeforeAdapt(examined);
    // CapCut left full screen before this reading: a fullscreen app now is another picture.
    if (source && capCut_.refresh()) throw CapCutRefreshFailure(CapCutRefreshFailure::Case::changed);
    // The overflow baseline holds only for the source it was taken with.
    if (run.layoutRequired && source != run.firstSource) FullscreenReadValues::changed();
    if (localOwnedFullscreenProbe) {
        localOwnedFullscreenProbe->requireExact(source ? std::optional<Window>(source->window) : std::nullopt);
    }
    const bool displayKept = run.adapter->displayID() != 0;
    if (!run.plannedCanvas && !displayKept && source && asksReadableCanvas(run.canvas) &&
        compatibilitySourceApp(source->window.pid)) {
        run.plannedCanvas = kReadableCanvas;
    }
    // The probe's initial canvas belongs to its source on a display made now.
    if (run.initialCanvas && (!source || displayKept)) FullscreenReadValues::changed();
    if (!source) return;
    run.fullscreenSource = source;
    recordFullscreenSource(run, examined);
}

bool CaptureController::showsNoDisplay(const VTDesktopAdapter* adapter) {
    return !adapter || (adapter->displayID() == 0 && adapter->physicalDisplayID() == 0);
}

uint32_t CaptureController::examinedDisplay(const CaptureStartRun& run) const {
    if (run.adapter->displayID() == 0) return run.captured;
    // A private display kept from the capture before: the route it shows,
    // proven by two readings of the mirror topology.
    const auto route = currentDesktopRoute(*run.adapter);
    if (!route) throw NativeFullscreenSourceFailure(NativeFullscreenSourceFailure::Case::unavailable);
    const NativeSpaceAdapter reader(NativeSpacePolicy::disabled, std::nullopt);
    const auto readback = reader.mirrorRouteReadback(run.adapter->physicalDisplayID(), run.adapter->displayID(), route->display);
    return readback.resolvedDisplay(nativeSpacesSession_ ? std::optional<uint32_t>(nativeManagedDisplay_) : std::nullopt);
}

void CaptureController::prepareOwnedDisplayRecord(const CaptureStartRun& run) {
    setStartFailureStage(3);
    if (automaticNativeArrangement_ || ownedDisplay_ || run.adapter->displayID() != 0) return;
    const uint32_t physical = Displays::mainDisplayID();
    const auto mode = Displays::currentMode(physical);
    const auto& original = geometry_.originalSource();
    if (!original || original->display != physical || !mode || Displays::isInMirrorSet(physical) ||
        !geometry_.originalSourceStands()) {
        FullscreenReadValues::changed();
    }
    const auto host = NativeQualifiedStickyProvider::currentHost();
    NativeOwnedDisplayBinding binding;
    binding.id = platform::Uuid::random();
    binding.physical = physical;
    binding.serial = run.adapter->plannedSerial();
    binding.ownerPID = ::getpid();
    binding.ownerBirth = NativeSpacesSession::diagnosticProcessEpoch(::getpid());
    binding.mode =
        NativeFullscreenOriginalMode{mode->pointWidth, mode->pointHeight, mode->pixelWidth, mode->pixelHeight, mode->modeID};
    binding.bounds = Rect{original->bounds.x, original->bounds.y, original->bounds.width, original->bounds.height};
    binding.generation = static_cast<uint64_t>(run.generation);
    binding.inputEpoch = run.inputEpoch;
    const auto canvas = ownedCanvas(run);
    binding.width = canvas.width;
    binding.height = canvas.height;
    binding.scale = canvas.scale;
    binding.osBuild = host.osBuild;
    binding.sourceSHA256 = host.nativeSourceSHA256;
    binding.recoveryIdentity = NativeOwnedDisplayRecoveryIdentity::capture(physical);
    auto session = std::make_shared<NativeSpacesSession>(NativeSpaceStorage::newRun(), NativeSpacePolicy::ownerQualification);
    session->prepareOwnedDisplay(binding);
    ownedDisplay_ = CaptureOwnedDisplay{.session = std::move(session), .binding = binding};
}

QCoro::Task<void> CaptureController::adaptOwnedDisplay(CaptureStartRun& run, OwnedDisplayStart& owned) {
    setStartFailureStage(4);
    const auto front = platform::FrontmostApplication::current();
    const std::optional<int32_t> app = front ? front->pid : std::nullopt;
    owned.beginReclaim(app, startForegroundReclaim(app));
    const auto adapter = run.adapter;
    const auto ownership = run.fullscreenSource ? DesktopAdaptation::Ownership::protectedFullscreenSource
                                                : DesktopAdaptation::Ownership::ordinary;
    const auto canvas = ownedCanvas(run);
    auto adapting = DesktopAdaptation::adaptDesktop(*adapter, static_cast<uint64_t>(canvas.width),
                                                    static_cast<uint64_t>(canvas.height), static_cast<int>(canvas.scale),
                                                    ownedAdaptationHooks(run), ownership);
    geometry_.captureAtScale(co_await std::move(adapting));
    auto settling = settleCompatibilityApps(run, owned);
    co_await std::move(settling);
    owned.endReclaim();
}

DesktopAdaptation::Hooks CaptureController::ownedAdaptationHooks(const CaptureStartRun& run) {
    const auto adapter = run.adapter;
    DesktopAdaptation::Hooks hooks;
    hooks.stillValid = [this, &run, adapter] {
        if (generation_ != run.generation || !run.stillValid()) return false;
        // The route stands while the adapter shows or mirrors a display, or
        // the original display is still as recorded.
        return !showsNoDisplay(adapter.get()) || !geometry_.originalSource() || geometry_.originalSourceStands();
    };
    hooks.mayContinue = [this, &run, adapter] { return adaptationMayContinue(run, *adapter); };
    hooks.beforeEffect = [this] {
        if (ownedDisplay_) ownedDisplay_->session->armOwnedDisplay();
    };
    hooks.recordOwned = [this, adapter] {
        if (ownedDisplay_) ownedDisplay_->record(*adapter);
    };
    return hooks;
}

platform::MainTask CaptureController::startForegroundReclaim(std::optional<int32_t> pid) {
    const std::weak_ptr<CaptureController*> alive = alive_;
    return platform::MainTask::start([alive, pid](platform::CancellationToken token) -> QCoro::Task<void> {
        try {
            while (!token.isCancelled()) {
                if (const auto controller = alive.lock(); controller && pid) (*controller)->reclaimFromCompatibilityApp(*pid);
                auto pausing = platform::Clock::current().pause(kReclaimPause, token);
                co_await std::move(pausing);
            }
        } catch (const platform::CancellationError&) {
            // Cancelled: the adaptation it served is over.
        }
    });
}

QCoro::Task<void> CaptureController::settleCompatibilityApps(const CaptureStartRun& run, const OwnedDisplayStart& owned) {
    if (!owned.sourceApp() || !compatibilityAppRunning()) co_return;
    const auto& clock = platform::Clock::current();
    const double began = clock.uptimeSeconds();
    double stableSince = clock.uptimeSeconds();
    uint64_t lastSpace = VTCurrentSpace(run.adapter->displayID());
    while (clock.uptimeSeconds() < began + kSettlingSeconds && generation_ == run.generation && run.stillValid()) {
        const double now = clock.uptimeSeconds();
        const auto front = platform::FrontmostApplication::current();
        const uint64_t space = VTCurrentSpace(run.adapter->displayID());
        const double stable = space != lastSpace ? now : stableSince;
        lastSpace = space;
        if (front && front->pid == owned.sourceApp()) {
            if (now - stable >= kSettledSeconds) break;
            stableSince = stable;
        } else if (takesForeground(front)) {
            stableSince = now;
        } else {
            break;
        }
        auto pausing = platform::Clock::current().pause(kSettlingPause);
        co_await std::move(pausing);
    }
}

QCoro::Task<void> CaptureController::routeOwnedDisplay(CaptureStartRun& run) {
    setStartFailureStage(5);
    if (generation_ != run.generation || !run.stillValid()) throw platform::CancellationError();
    const auto route = currentDesktopRoute(*run.adapter);
    if (!route) throw MacError::message(CaptureStartTexts::currentDesktopModeNotReady);
    run.captured = route->display;
    geometry_.captureAtScale(route->scale);
    if (showsNoDisplay(run.adapter.get()) && virtual_ == run.adapter) virtual_.reset();
    const NativeSpaceAdapter reader(NativeSpacePolicy::disabled, std::nullopt);
    if (run.probesRouteOnly()) {
        const auto probed = reader.mirrorRouteReadback(run.adapter->physicalDisplayID(), run.adapter->displayID(), run.captured);
        run.routeReadback = platform::JsonWriter::write(probed.toJson());
        co_return;
    }
    if (windows_.arrangementYielded()) co_return;
    // The owned mirror route, proven by two readings, names the display the
    // Spaces session works on.
    const auto readback = reader.mirrorRouteReadback(run.adapter->physicalDisplayID(), run.adapter->displayID(), run.captured);
    run.managed = readback.resolvedDisplay(nativeSpacesSession_ ? std::optional<uint32_t>(nativeManagedDisplay_) : std::nullopt);
    if (run.fullscreenSource) {
        CaptureFullscreenStart fullscreen(fitStartCanvas(geometry_.canvasPlan(), run, route->scale));
        auto preserving = preserveFullscreenStartSource(run);
        co_await std::move(preserving);
        auto fitting = fitFullscreenStartSource(run, fullscreen);
        co_await std::move(fitting);
        co_return;
    }
    if (!automaticNativeArrangement_) co_return;
    auto distributing = distributeNativeSpaces(run.managed, run.inputEpoch, run.stillValid);
    co_await std::move(distributing);
}

}  // namespace vantoro
