// The composition capture run: admission, shareable content, the censuses,
// the two screenshots and the evidence files, each step under its stage.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>

#include "native/App/diagnostics/CompositionOnce.h"
#include "native/App/diagnostics/CompositionValidation.h"
#include "native/App/diagnostics/MatchedCaptureProbe.h"
#include "native/App/diagnostics/NativeFullscreenCompositionProbe.h"
#include "platform/screencapture/CaptureStreamFailure.h"
#include "platform/screencapture/ScreenshotManager.h"
#include "platform/tasks/Clock.h"
#include "platform/tasks/CancellationToken.h"
#include "platform/types/CocoaError.h"
#include "platform/types/ExceptionDescription.h"

namespace vantoro::NativeFullscreenCompositionProbe {
namespace {

using nlohmann::json;
using platform::CocoaError;

constexpr auto kRequestLimit = std::chrono::seconds(3);
constexpr double kRunBudgetSeconds = 9.0;
constexpr const char* kComparison =
    "Original streamA retained; screenshotB versus screenshotC differs only auxiliary exclusion. No visual acceptance.";

std::exception_ptr cocoa(CocoaError::Code code) { return std::make_exception_ptr(CocoaError(code)); }

std::exception_ptr frameworkError(const platform::CaptureStreamError& error) {
    return std::make_exception_ptr(platform::CaptureStreamFailure(error));
}

template <typename Value>
QCoro::Task<void> expire(std::shared_ptr<CompositionOnce<Value>> once, platform::CancellationToken token) {
    try {
        auto waiting = platform::Clock::current().pause(kRequestLimit, token);
        co_await std::move(waiting);
    } catch (const platform::CancellationError&) {
        co_return;  // the answer came first
    }
    once->finish(cocoa(CocoaError::fileReadUnknown));
}

// The request's answer, or Cocoa 256 when none comes within 3 s on the
// platform clock. The timer ends with the answer and is awaited, so no
// pause outlives the request.
template <typename Value>
QCoro::Task<Value> answerOf(std::shared_ptr<CompositionOnce<Value>> once) {
    const platform::CancellationToken token;
    auto timer = expire(once, token);
    typename CompositionOnce<Value>::Awaiter answer(once);
    std::optional<Value> value;
    std::exception_ptr error;
    try {
        value = co_await answer;
    } catch (...) {
        error = std::current_exception();
    }
    token.cancel();
    co_await std::move(timer);
    if (error) std::rethrow_exception(error);
    co_return std::move(*value);
}

// One pass of the two screenshots.
struct Pass {
    const char* label;
    const platform::CaptureContentFilter* filter;
    const char* censusFile;
    const char* pictureFile;
    const char* variant;
    std::vector<uint32_t> excluded;
};

// "status", "scaleFactor", "contentScale" as numbers and "contentRect" as
// [x, y, width, height], each only when the frame information has it so.
json sampleAttachments(const platform::CaptureSample& sample) {
    json attachments = json::object();
    if (!sample.attachments || !sample.attachments->is_object()) return attachments;
    const auto& info = *sample.attachments;
    const std::pair<const char*, const char*> numbers[] = {{"status", platform::CaptureSample::statusKey},
                                                           {"scaleFactor", platform::CaptureSample::scaleFactorKey},
                                                           {"contentScale", platform::CaptureSample::contentScaleKey}};
    for (const auto& [name, key] : numbers) {
        const auto found = info.find(key);
        if (found != info.end() && found->is_number()) attachments[name] = *found;
    }
    const auto rect = info.find(platform::CaptureSample::contentRectKey);
    if (rect != info.end() && rect->is_object()) {
        const auto x = rect->find("X"), y = rect->find("Y"), width = rect->find("Width"), height = rect->find("Height");
        if (x != rect->end() && y != rect->end() && width != rect->end() && height != rect->end() && x->is_number() &&
            y->is_number() && width->is_number() && height->is_number()) {
            attachments["contentRect"] = json::array({*x, *y, *width, *height});
        }
    }
    return attachments;
}

json failureRecord(const std::string& stage, const std::string& reason) {
    const auto& pins = pinnedSource();
    return {{"localDiagnosticOnly", true},
            {"completed", false},
            {"stage", stage},
            {"reason", reason},
            {"sourcePID", pins.pid},
            {"sourceWindow", pins.window},
            {"sourceBirth", pins.birth},
            {"physicalWindowMutation", false},
            {"productionFilterChanged", false}};
}

std::vector<uint32_t> ids(const std::vector<Row>& rows) {
    std::vector<uint32_t> numbers;
    for (const auto& row : rows) numbers.push_back(row.id);
    return numbers;
}

class CompositionRun {
public:
    CompositionRun(uint32_t physical, uint32_t virtualDisplay, platform::CaptureStreamConfiguration configuration,
                   Validate validate, Write write)
        : physical_(physical),
          virtual_(virtualDisplay),
          configuration_(std::move(configuration)),
          validate_(std::move(validate)),
          write_(std::move(write)) {}

    QCoro::Task<void> run() {
        std::exception_ptr error;
        try {
            auto steps = allSteps();
            co_await std::move(steps);
            co_return;
        } catch (...) {
            error = std::current_exception();
        }
        held(error);
    }

private:
    QCoro::Task<void> allSteps() {
        stage_ = "source-admission";
        admitSource(validate_);
        start_ = uptime();
        stage_ = "shareable-content";
        auto asking = shareableContent();
        const platform::ShareableContent content = co_await std::move(asking);
        stage_ = "before-census";
        first_ = census();
        write_(first_.encoded(), "composition-before.json");
        stage_ = "auxiliary-selection";
        auxiliary_ = overlay(first_.samePIDWindows, first_.viewport);
        retained_ = retainedOverlapping(first_.samePIDWindows, auxiliary_, first_.viewport);
        stage_ = "shareable-window-binding";
        const auto display = bindShareable(content);
        stage_ = "filter-configuration";
        requireBudget();
        const auto filterB = platform::CaptureContentFilter::ofDisplay(display, {});
        const auto filterC = platform::CaptureContentFilter::ofDisplay(display, {auxiliary_.id});
        if (filterB.includesMenuBar != filterC.includesMenuBar || !(filterB.contentRect == filterC.contentRect) ||
            filterB.pointPixelScale != filterC.pointPixelScale) {
            fail();
        }
        auto passB = pass({"B-full", &filterB, "composition-after-B.json", "composition-B-full.png", "B-full-display", {}});
        co_await std::move(passB);
        auto passC = pass({"C-excluded",
                           &filterC,
                           "composition-after-C.json",
                           "composition-C-excluded.png",
                           "C-exclude-exact-auxiliary",
                           {auxiliary_.id}});
        co_await std::move(passC);
        stage_ = "comparison-report";
        write_(comparisonReport().dump(2), "composition-comparison.json");
    }

    Snapshot census() const { return snapshot(physical_, virtual_, validate_); }

    void requireBudget() const {
        if (uptime() - start_ >= kRunBudgetSeconds) fail();
    }

    platform::CaptureDisplay bindShareable(const platform::ShareableContent& content) const {
        const auto& pins = pinnedSource();
        const auto display =
            std::find_if(content.displays.begin(), content.displays.end(),
                         [this](const platform::CaptureDisplay& listed) { return listed.displayID == virtual_; });
        if (display == content.displays.end()) fail();
        const auto ofSource = [&pins](const platform::ShareableWindow& window, uint32_t number) {
            return window.windowID == number && window.owningPid == pins.pid;
        };
        const auto sources = std::count_if(content.windows.begin(), content.windows.end(),
                                           [&](const auto& window) { return ofSource(window, pins.window); });
        if (sources != 1) fail();
        const auto auxiliary = std::find_if(content.windows.begin(), content.windows.end(),
                                            [&](const auto& window) { return ofSource(window, auxiliary_.id); });
        if (auxiliary == content.windows.end()) fail();
        const auto& frame = auxiliary->frame;
        if (!(Rect{frame.x, frame.y, frame.width, frame.height} == auxiliary_.frame)) fail();
        if (!(configuration_.sourceRect == platform::Rect{}) || !(configuration_.destinationRect == platform::Rect{})) fail();
        return *display;
    }

    // The screenshot configuration: the production stream's picture settings, no audio.
    platform::CaptureStreamConfiguration config() const {
        platform::CaptureStreamConfiguration copied;
        copied.width = configuration_.width;
        copied.height = configuration_.height;
        copied.pixelFormat = configuration_.pixelFormat;
        copied.showsCursor = configuration_.showsCursor;
        copied.includesChildWindows = configuration_.includesChildWindows;
        copied.captureResolution = configuration_.captureResolution;
        copied.ignoresShadowsDisplay = configuration_.ignoresShadowsDisplay;
        copied.ignoresGlobalClipDisplay = configuration_.ignoresGlobalClipDisplay;
        copied.shouldBeOpaque = configuration_.shouldBeOpaque;
        copied.capturesAudio = false;
        return copied;
    }

    QCoro::Task<void> pass(Pass pass) {
        const std::string label = pass.label;
        stage_ = label + "-before-census";
        requireBudget();
        if (!(census() == first_)) fail();
        stage_ = label + "-screenshot";
        const double requested = uptime();
        auto taking = capture(*pass.filter, config());
        const platform::CaptureSample sample = co_await std::move(taking);
        const double completed = uptime();
        stage_ = label + "-after-census";
        const Snapshot after = census();
        write_(after.encoded(), pass.censusFile);
        if (!(after == first_)) fail();
        const auto& buffer = sample.imageBuffer;
        if (!buffer || buffer->width != configuration_.width || buffer->height != configuration_.height) fail();
        stage_ = label + "-pixel-write";
        const auto png = MatchedCaptureProbe::pngOfAnySize(
            NV12Frame{buffer->width, buffer->height, buffer->lumaStride, buffer->chromaStride, buffer->luma, buffer->chroma});
        if (!png) fail(CocoaError::fileWriteUnknown);
        write_(*png, pass.pictureFile);
        samples_.push_back(
            {{"variant", pass.variant},
             {"requestedAtUptime", requested},
             {"completedAtUptime", completed},
             {"sampleAttachments", sampleAttachments(sample)},
             {"excludedWindowIDs", pass.excluded},
             {"bufferWidth", buffer->width},
             {"bufferHeight", buffer->height},
             {"filterPointPixelScale", pass.filter->pointPixelScale},
             {"filterContentRect", json::array({pass.filter->contentRect.x, pass.filter->contentRect.y,
                                                pass.filter->contentRect.width, pass.filter->contentRect.height})}});
    }

    json comparisonReport() const {
        const auto& pins = pinnedSource();
        const auto dialogs = retainedDialogs(retained_);
        return {{"localDiagnosticOnly", true},
                {"physicalWindowMutation", false},
                {"productionFilterChanged", false},
                {"sourcePID", pins.pid},
                {"sourceWindow", pins.window},
                {"sourceBirth", pins.birth},
                {"sourceSpace", pins.space},
                {"auxiliaryWindow", auxiliary_.id},
                {"auxiliaryAXRole", auxiliary_.axRole.value_or("")},
                {"auxiliaryAXSubrole", auxiliary_.axSubrole.value_or("")},
                {"retainedOverlappingWindowIDs", ids(retained_)},
                {"retainedDialogWindowIDs", ids(dialogs)},
                {"configuredWidth", configuration_.width},
                {"configuredHeight", configuration_.height},
                {"pixelFormat", configuration_.pixelFormat},
                {"comparison", kComparison},
                {"samples", samples_}};
    }

    // The failure record, then the Failure; a record that cannot be written
    // changes nothing about the failure.
    [[noreturn]] void held(const std::exception_ptr& error) const {
        std::string stage = stage_;
        std::string reason;
        try {
            std::rethrow_exception(error);
        } catch (const Failure& failure) {
            stage = failure.stage();
            reason = failure.reason();
        } catch (...) {
            reason = platform::exceptionDescription(error, "The operation could not be completed.");
        }
        try {
            write_(failureRecord(stage, reason).dump(2), "composition-failure.json");
        } catch (const std::exception&) {
            // The stage and reason below still say where the run stopped.
        }
        throw Failure(stage, reason);
    }

    uint32_t physical_;
    uint32_t virtual_;
    platform::CaptureStreamConfiguration configuration_;
    Validate validate_;
    Write write_;
    std::string stage_;
    double start_ = 0;
    Snapshot first_;
    Row auxiliary_;
    std::vector<Row> retained_;
    json samples_ = json::array();
};

}  // namespace

QCoro::Task<platform::ShareableContent> shareableContent() {
    auto once = std::make_shared<CompositionOnce<platform::ShareableContent>>();
    platform::ShareableContent::request(
        [once](std::optional<platform::ShareableContent> content, std::optional<platform::CaptureStreamError> error) {
            if (error) return once->finish(frameworkError(*error));
            if (content) return once->finish(std::move(*content));
            once->finish(cocoa(CocoaError::fileReadUnknown));
        });
    auto answering = answerOf(once);
    co_return co_await std::move(answering);
}

QCoro::Task<platform::CaptureSample> capture(platform::CaptureContentFilter filter,
                                             platform::CaptureStreamConfiguration configuration) {
    auto once = std::make_shared<CompositionOnce<platform::CaptureSample>>();
    platform::ScreenshotManager::captureSampleBuffer(
        filter, configuration,
        [once](std::optional<platform::CaptureSample> sample, std::optional<platform::CaptureStreamError> error) {
            if (error) return once->finish(frameworkError(*error));
            if (sample) return once->finish(std::move(*sample));
            once->finish(cocoa(CocoaError::fileReadUnknown));
        });
    auto answering = answerOf(once);
    co_return co_await std::move(answering);
}

QCoro::Task<void> run(uint32_t physical, uint32_t virtualDisplay, platform::CaptureStreamConfiguration configuration,
                      Validate validate, Write write) {
    CompositionRun composition(physical, virtualDisplay, std::move(configuration), std::move(validate), std::move(write));
    auto running = composition.run();
    co_await std::move(running);
}

}  // namespace vantoro::NativeFullscreenCompositionProbe
