#include "native/App/capture/fullscreen/CaptureFullscreenSource.h"

#include "native/App/fullscreen/NativeFullscreenTeardown.h"
#include "native/App/layout/LayoutWindow.h"

namespace vantoro {

CaptureFullscreenSource::CaptureFullscreenSource() = default;

CaptureFullscreenSource::~CaptureFullscreenSource() = default;

void CaptureFullscreenSource::recordOriginal(NativeFullscreenOriginalState original) {
    if (!original_) original_ = std::move(original);
}

std::optional<std::string> CaptureFullscreenSource::windowID() const {
    if (!original_) return std::nullopt;
    const Window& window = original_->source.window;
    return LayoutWindow::identifier(window.pid, window.id);
}

void CaptureFullscreenSource::confirmNavigation(NativeFullscreenNavigationToken token) {
    navigationToken_ = std::move(token);
    adaptation_.reset();
}

void CaptureFullscreenSource::endReturn() {
    pendingReturn_.reset();
    navigationToken_.reset();
    adaptation_.reset();
}

void CaptureFullscreenSource::endNavigationUnlessReturning() {
    if (pendingReturn_) return;
    navigationToken_.reset();
    adaptation_.reset();
}

NativeFullscreenTeardown& CaptureFullscreenSource::teardown() {
    if (!teardown_) teardown_ = std::make_unique<NativeFullscreenTeardown>();
    return *teardown_;
}

void CaptureFullscreenSource::settleTeardown(nlohmann::ordered_json record) {
    lastCleanup_ = std::move(record);
    original_.reset();
    teardown_.reset();
    leftFullScreen_ = false;
}

}  // namespace vantoro
