// The local capture diagnostics of the controller: the switch, the context
// monitor that samples the running capture once a second into the ring, and
// the export the owner may save. Nothing here reports an error except the
// export: a sample that cannot be taken is skipped.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

#include "native/App/capture/CaptureController.h"
#include "native/App/diagnostics/CleanupDiagnosticExport.h"
#include "native/App/diagnostics/DiagnosticFailureFile.h"
#include "native/App/diagnostics/EvidenceTrailStage.h"
#include "native/App/diagnostics/NativeFrameDiagnostics.h"
#include "native/SpacesRuntime/session/NativeSpacesSession.h"
#include "native/bridge/VTCurrentSpace.h"
#include "native/bridge/VTDesktopAdapter.h"
#include "platform/encoding/JsonWriter.h"
#include "platform/mac/DisplayServices.h"
#include "platform/tasks/Clock.h"
#include "platform/tasks/MainQueue.h"

namespace vantoro {
namespace {

constexpr auto kMonitorInterval = std::chrono::seconds(1);
constexpr double kLongestReadMilliseconds = 1'000'000;

// Whole milliseconds, capped, in steps of ten: the trail keeps no finer timing.
int64_t readDurationMilliseconds(double seconds) {
    const auto milliseconds = static_cast<int64_t>(std::min(seconds * 1000, kLongestReadMilliseconds));
    return milliseconds / 10 * 10;
}

// What the main thread reads of a context sample before the slow half runs.
struct ContextInputs {
    DiagnosticContext context;
    bool nativeSpaces = false;
    uint64_t managedSpace = 0;
    std::vector<NativeDiagnosticFrameTarget> targets;
    std::function<std::vector<DiagnosticWindow>()> layoutRead;
};

DiagnosticContext completeContext(ContextInputs inputs) {
    DiagnosticContext context = std::move(inputs.context);
    if (!inputs.nativeSpaces) {
        context.windows = inputs.layoutRead();
        context.windowSelectionSource = DiagnosticContext::layoutPage;
        context.windowSelectionStatus = DiagnosticContext::fromLayout;
        return context;
    }
    context.windows = NativeFrameDiagnostics::sample(inputs.targets, context.sampledAt);
    context.windowSelectionSource = DiagnosticContext::journalTargets;
    context.windowSelectionStatus = inputs.managedSpace == 0 ? DiagnosticContext::spaceUnreadable
                                    : inputs.targets.empty() ? DiagnosticContext::noTarget
                                                             : DiagnosticContext::targetsFound;
    return context;
}

}  // namespace

CaptureContextSampler& CaptureController::diagnosticSampler() {
    if (!diagnosticSampler_) diagnosticSampler_ = std::make_unique<CaptureContextSampler>(diagnostics_);
    return *diagnosticSampler_;
}

void CaptureController::stopDiagnosticMonitor() { takeDiagnosticMonitor(streamSlot_.running().get()); }

std::optional<platform::MainTask> CaptureController::takeDiagnosticMonitor(CaptureStream* owner) {
    auto monitor = owner ? owner->monitors().endContextMonitor() : std::nullopt;
    diagnosticSampler().reset();
    return monitor;
}

void CaptureController::enableLocalDiagnostics(bool on) {
    stopDiagnosticMonitor();
    diagnostics_.setEnabledLocally(on);
    const auto current = streamSlot_.current();
    if (!on || geometry_.display() == 0 || !current) return;
    diagnostics_.beginCapture(generation_);
    startDiagnosticMonitoring(geometry_.display(), current, generation_);
}

void CaptureController::discardDetailedDiagnostics() {
    stopDiagnosticMonitor();
    diagnostics_.setEnabledLocally(diagnostics_.collecting());
}

void CaptureController::startDiagnosticMonitoring(uint32_t display, const std::shared_ptr<Stream>& stream, int64_t generation) {
    if (generation != generation_ || !stream || streamSlot_.current() != stream) return;
    stopDiagnosticMonitor();
    if (!diagnostics_.collecting()) return;
    const auto token = diagnosticSampler().bind(stream.get(), generation);
    if (auto read = diagnosticContextRead(display, stream)) {
        diagnosticSampler().sampleAsync(token, stream.get(), generation, platform::Clock::current().uptimeSeconds(),
                                        std::move(*read), diagnosticReadReport(generation, stream));
    }
    std::weak_ptr<CaptureController*> alive = alive_;
    std::weak_ptr<Stream> watched = stream;
    streamSlot_.running()->monitors().beginContextMonitor(
        platform::MainTask::start([alive, display, watched, generation, token](platform::CancellationToken cancel) {
            return monitorDiagnostics(alive, display, watched, generation, token, cancel);
        }));
}

QCoro::Task<void> CaptureController::monitorDiagnostics(std::weak_ptr<CaptureController*> alive, uint32_t display,
                                                        std::weak_ptr<Stream> watched, int64_t generation,
                                                        CaptureContextSampler::Token token, platform::CancellationToken cancel) {
    while (!cancel.isCancelled()) {
        try {
            auto sleeping = platform::Clock::current().pause(kMonitorInterval, cancel);
            co_await std::move(sleeping);
        } catch (const platform::CancellationError&) {
            co_return;
        }
        const auto controller = alive.lock();
        const auto stream = watched.lock();
        if (!controller || !stream) co_return;
        CaptureController* self = *controller;
        if (self->generation_ != generation || self->streamSlot_.current() != stream) co_return;
        auto read = self->diagnosticContextRead(display, stream);
        if (!read) co_return;
        // A refusal (a read in flight, too soon) waits for the next turn.
        self->diagnosticSampler().sampleAsync(token, stream.get(), generation, platform::Clock::current().uptimeSeconds(),
                                              std::move(*read), self->diagnosticReadReport(generation, stream));
    }
}

CaptureContextSampler::DidRead CaptureController::diagnosticReadReport(int64_t generation,
                                                                       const std::shared_ptr<Stream>& stream) {
    std::weak_ptr<CaptureController*> alive = alive_;
    std::weak_ptr<Stream> watched = stream;
    return [alive, watched, generation](double elapsed) {
        platform::MainQueue::async([alive, watched, generation, elapsed] {
            const auto controller = alive.lock();
            const auto stream = watched.lock();
            if (!controller || !stream || !std::isfinite(elapsed) || elapsed < 0) return;
            CaptureController* self = *controller;
            // A read that outlived its capture is not that capture's evidence.
            if (self->generation_ != generation || self->streamSlot_.current() != stream) return;
            self->noteDiagnosticEvent(kEvidenceStage, readDurationMilliseconds(elapsed), 0, 0);
        });
    };
}

std::optional<CaptureContextSampler::Read> CaptureController::diagnosticContextRead(uint32_t display,
                                                                                    const std::shared_ptr<Stream>& stream) {
    const auto configuration = this->configuration();
    if (!diagnostics_.collecting() || !stream || streamSlot_.current() != stream || !configuration) return std::nullopt;
    ContextInputs inputs;
    DiagnosticContext& context = inputs.context;
    context.physicalDisplay = virtual_ ? virtual_->physicalDisplayID() : display;
    context.physicalSpace = VTCurrentSpace(context.physicalDisplay);
    context.sampledAt = platform::Clock::current().uptimeSeconds();
    inputs.managedSpace = nativeManagedDisplay_ != 0 ? VTCurrentSpace(nativeManagedDisplay_) : 0;
    inputs.nativeSpaces = nativeSpacesMode_;
    if (nativeSpacesMode_ && nativeSpacesSession_)
        inputs.targets = nativeSpacesSession_->diagnosticFrameTargets(inputs.managedSpace);
    inputs.layoutRead = windows_.diagnosticWindowRead();
    context.generation = generation_;
    context.virtualDisplay = virtual_ ? virtual_->displayID() : 0;
    context.virtualSpace = virtual_ ? VTCurrentSpace(context.virtualDisplay) : 0;
    context.capturedDisplay = display;
    context.displayWidth = geometry_.source().width;
    context.displayHeight = geometry_.source().height;
    const auto mode = platform::DisplayServices::currentMode(display);
    context.currentDisplayWidth = mode ? mode->pixelWidth : 0;
    context.currentDisplayHeight = mode ? mode->pixelHeight : 0;
    context.configuredWidth = configuration->width;
    context.configuredHeight = configuration->height;
    return [inputs = std::move(inputs)]() -> std::optional<DiagnosticContext> { return completeContext(inputs); };
}

std::string CaptureController::exportLocalDiagnostics() const {
    const std::string capture = diagnostics_.exportLocally();
    std::string combined = CleanupDiagnosticExport::combine(capture, cleanupDiagnostic_);
    const auto& primary = startEvidence_.primaryFailure();
    if (!primary) return combined;
    DiagnosticFailureFile::numeric(platform::JsonWriter::write(nlohmann::json{{"format", 1}, {"primary", *primary}}));
    auto body = nlohmann::json::parse(combined);
    body["primaryFailure"] = *primary;
    std::string bytes = platform::JsonWriter::canonical(body);
    if (bytes.size() > CleanupDiagnosticExport::byteLimit)
        throw DiagnosticFailureFile::Failure(DiagnosticFailureFile::Failure::Case::bound);
    return bytes;
}

}  // namespace vantoro
