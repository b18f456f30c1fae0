// The diagnostic read of the current page: geometry only, read when the
// reader runs, never a change to a window.
#include "native/App/layout/WindowLayoutController.h"

namespace vantoro {
namespace {

constexpr size_t kMaxDiagnosticWindows = 2;
// The accessibility status of a window read without an error-reporting read.
constexpr int32_t kPlainFrameRead = -1;

std::optional<DiagnosticRect> diagnosticRect(const std::optional<platform::Rect>& rect) {
    return rect ? std::optional(DiagnosticRect::from(*rect)) : std::nullopt;
}

DiagnosticWindow readDiagnosticWindow(const LayoutWindow& window, const std::optional<platform::Rect>& target, size_t slot) {
    DiagnosticWindow read;
    read.slot = static_cast<int64_t>(slot);
    read.target = diagnosticRect(target);
    if (window.diagnosticFrame) {
        const auto [frame, error] = window.diagnosticFrame();
        read.actual = diagnosticRect(frame);
        read.axError = error;
    } else {
        read.actual = diagnosticRect(window.frame ? window.frame() : std::nullopt);
        read.axError = kPlainFrameRead;
    }
    read.fullscreen = window.fullScreen ? window.fullScreen() : std::nullopt;
    return read;
}

}  // namespace

std::function<std::vector<DiagnosticWindow>()> WindowLayoutController::diagnosticWindowRead() const {
    std::vector<std::pair<LayoutWindow, std::optional<platform::Rect>>> captured;
    if (hasCurrentPage()) {
        const auto& ids = pages_[page_];
        for (size_t index = 0; index < ids.size() && index < kMaxDiagnosticWindows; ++index) {
            if (const Saved* saved = record(ids[index])) captured.emplace_back(saved->window, saved->target);
        }
    }
    return [captured = std::move(captured)] {
        std::vector<DiagnosticWindow> windows;
        for (size_t slot = 0; slot < captured.size(); ++slot) {
            windows.push_back(readDiagnosticWindow(captured[slot].first, captured[slot].second, slot));
        }
        return windows;
    };
}

}  // namespace vantoro
