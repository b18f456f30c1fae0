#include "native/bridge/VTDesktopAdapter.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <limits>
#include <utility>
#include <vector>

#include "native/bridge/VTNativeDisplayPreimage.h"
#include "native/bridge/VTNormalDisplayOriginalProof.h"
#include "native/bridge/VTNormalDisplaySplitProof.h"
#include "native/bridge/VTReservedSerials.h"
#include "platform/tasks/Clock.h"
#include "platform/encoding/JsonWriter.h"

namespace vantoro {
namespace {

namespace Displays = platform::DisplayServices;
using platform::DisplayConfiguration;
using platform::DisplayError;
using platform::DisplayMode;

constexpr int kModeSelectionAttempts = 20;
constexpr auto kModeSelectionPause = std::chrono::milliseconds(25);

bool ok(DisplayError error) { return error == DisplayError::success; }

// One configuration: begin, `configure` (false when a step failed, which
// cancels it), `beforeComplete`, then completion for this app's lifetime.
template <typename Configure>
bool configureDisplays(Configure configure, const std::function<void()>& beforeComplete = {}) {
    DisplayConfiguration configuration;
    if (!ok(configuration.begin())) return false;
    if (!configure(configuration)) {
        configuration.cancel();
        return false;
    }
    if (beforeComplete) beforeComplete();
    return ok(configuration.complete(platform::DisplayConfigureOption::forAppOnly));
}

bool isFiniteInt32(double value) {
    return std::isfinite(value) && value >= std::numeric_limits<int32_t>::min() &&
           value <= std::numeric_limits<int32_t>::max();
}

// An origin as the display configuration takes it, truncated to whole points.
std::optional<std::pair<int32_t, int32_t>> integerOrigin(platform::Point origin) {
    if (!isFiniteInt32(origin.x) || !isFiniteInt32(origin.y)) return std::nullopt;
    return std::pair(static_cast<int32_t>(origin.x), static_cast<int32_t>(origin.y));
}

bool hasPointSize(const platform::DisplayRect& rect, const DisplayMode& mode) {
    return rect.width == static_cast<double>(mode.pointWidth) && rect.height == static_cast<double>(mode.pointHeight);
}

bool isAt(const std::optional<platform::DisplayRect>& rect, platform::Point origin) {
    return rect && rect->x == origin.x && rect->y == origin.y;
}

nlohmann::json modeSummary(const DisplayMode& mode, double x, double y) {
    return nlohmann::json{{"modeID", mode.modeID},           {"width", mode.pointWidth},
                          {"height", mode.pointHeight},      {"pixelWidth", mode.pixelWidth},
                          {"pixelHeight", mode.pixelHeight}, {"x", x},
                          {"y", y}};
}

bool sameDisplays(const std::vector<uint32_t>& online, std::vector<uint32_t> expected) {
    std::vector<uint32_t> found = online;
    std::sort(found.begin(), found.end());
    std::sort(expected.begin(), expected.end());
    return found == expected;
}

std::vector<uint32_t> onlineDisplays() {
    const auto list = Displays::onlineDisplayList(3);
    return ok(list.error) ? list.ids : std::vector<uint32_t>{};
}

}  // namespace

VTDesktopAdapter::VTDesktopAdapter() {
    const auto reserved = VTReservedSerials::reserve();
    plannedSerial_ = reserved.value_or(VTReservedSerials::kBase);
    serialReserved_ = reserved.has_value();
}

VTDesktopAdapter::~VTDesktopAdapter() {
    try {
        close();
    } catch (...) {
        // Destruction goes on; the display goes with the surface below.
    }
    // Only a serial this adapter holds goes back: the unreserved fallback may be another adapter's.
    if (serialReserved_) VTReservedSerials::release(plannedSerial_);
}

std::optional<nlohmann::json> VTDesktopAdapter::livePreimage() const {
    return VTNativeDisplayPreimage(physicalDisplayID_, displayID());
}

bool VTDesktopAdapter::physicalMirrorsSurface() const {
    const uint32_t surface = displayID();
    return surface != 0 && physicalDisplayID_ != 0 && Displays::mirrorsDisplay(physicalDisplayID_) == surface;
}

// --- Adaptation ---

QCoro::Task<bool> VTDesktopAdapter::adaptWithWidth(uint64_t width, uint64_t height, uint64_t scale) {
    if (normalClosePhase_ != 0) co_return false;
    const bool creating = !surface_;
    if (creating) {
        if (!recordPhysicalOriginal()) co_return false;
        surface_ = std::make_shared<VTVirtualDisplay>();
        surface_->setPreserveOnFailure(true);
        surface_->setPlannedSerial(plannedSerial_);
        if (!surface_->createWithWidth(width, height, scale)) co_return failAdaptation(true);
    } else {
        if (!ownedDisplayPreimageMatches()) co_return false;
        if (!surface_->resizeWithWidth(width, height, scale)) co_return failAdaptation(false);
    }
    if (scale == 2 && !physicalMirrorsSurface()) co_await selectModeBeforeMirrorWithWidth(width, height, scale);
    if (!mirrorPhysicalOntoSurface() || !physicalMirrorsSurface()) co_return failAdaptation(creating);
    if (!recordAdaptedPreimage()) co_return creating ? failAdaptation(true) : false;
    co_return true;
}

// The main display becomes the physical display: online, in no mirror set
// and, without native-fullscreen ownership, the only display.
bool VTDesktopAdapter::recordPhysicalOriginal() {
    const uint32_t main = Displays::mainDisplayID();
    if (main == 0 || !Displays::isOnline(main) || Displays::isInMirrorSet(main)) return false;
    if (!protectedNativeFullscreen_ && !VTNativeDisplayPreimage(main, 0)) return false;
    const auto mode = Displays::currentMode(main);
    const auto rect = Displays::bounds(main);
    if (!mode || !rect) return false;
    physicalDisplayID_ = main;
    originalMode_ = *mode;
    originalOrigin_ = {rect->x, rect->y};
    return true;
}

bool VTDesktopAdapter::mirrorPhysicalOntoSurface() {
    const auto origin = integerOrigin(originalOrigin_);
    if (!origin) return false;
    return configureDisplays([&](DisplayConfiguration& configuration) {
        return ok(configuration.configureOrigin(displayID(), origin->first, origin->second)) &&
               ok(configuration.configureMirror(physicalDisplayID_, displayID()));
    });
}

bool VTDesktopAdapter::recordAdaptedPreimage() {
    if (protectedNativeFullscreen_) return captureNativeFullscreenOwnedPreimage();
    normalOwnedPreimage_ = livePreimage();
    return normalOwnedPreimage_.has_value();
}

// A failed adaptation leaves nothing of its own behind: the virtual display it
// created is closed and the physical display does not stay mirrored onto it.
// Then the ordinary close runs (which under native-fullscreen ownership only
// reports, so discardUncreatedNativeFullscreenOwnership can follow).
bool VTDesktopAdapter::failAdaptation(bool createdSurface) {
    if (createdSurface) undoCreatedSurface();
    close();
    return false;
}

void VTDesktopAdapter::undoCreatedSurface() {
    if (physicalMirrorsSurface() && originalMode_) {
        configureDisplays([&](DisplayConfiguration& configuration) { return restorePhysicalOriginal(configuration); });
    }
    if (surface_) surface_->close();
    surface_.reset();
}

bool VTDesktopAdapter::restorePhysicalOriginal(DisplayConfiguration& configuration) {
    const auto origin = integerOrigin(originalOrigin_);
    return origin && originalMode_ && ok(configuration.configureMirror(physicalDisplayID_, 0)) &&
           ok(configuration.configureMode(physicalDisplayID_, *originalMode_)) &&
           ok(configuration.configureOrigin(physicalDisplayID_, origin->first, origin->second));
}

// --- Modes ---

bool VTDesktopAdapter::surfaceHasExactMode(uint64_t width, uint64_t height, uint64_t scale) const {
    if (scale != 1 && scale != 2) return false;
    const auto mode = Displays::currentMode(displayID());
    return mode && static_cast<uint64_t>(mode->pointWidth) == width / scale &&
           static_cast<uint64_t>(mode->pointHeight) == height / scale &&
           static_cast<uint64_t>(mode->pixelWidth) == width && static_cast<uint64_t>(mode->pixelHeight) == height;
}

bool VTDesktopAdapter::applyExactMode(uint64_t width, uint64_t height, uint64_t scale) {
    const uint32_t surface = displayID();
    if (surface == 0 || (scale != 1 && scale != 2)) return false;
    for (const auto& mode : Displays::allModes(surface, true)) {
        const bool exact = static_cast<uint64_t>(mode.pointWidth) == width / scale &&
                           static_cast<uint64_t>(mode.pointHeight) == height / scale &&
                           static_cast<uint64_t>(mode.pixelWidth) == width &&
                           static_cast<uint64_t>(mode.pixelHeight) == height;
        if (!exact) continue;
        return configureDisplays(
            [&](DisplayConfiguration& configuration) { return ok(configuration.configureMode(surface, mode)); });
    }
    return false;
}

QCoro::Task<void> VTDesktopAdapter::selectModeBeforeMirrorWithWidth(uint64_t width, uint64_t height, uint64_t scale) {
    if (scale != 1 && scale != 2) co_return;
    for (int attempt = 1; attempt <= kModeSelectionAttempts; ++attempt) {
        if (applyExactMode(width, height, scale)) co_return;
        if (attempt < kModeSelectionAttempts) co_await platform::Clock::current().pause(kModeSelectionPause);
    }
}

bool VTDesktopAdapter::settleWithWidth(uint64_t width, uint64_t height, uint64_t scale) {
    if ((scale != 1 && scale != 2) || !surface_ || !physicalMirrorsSurface()) return false;
    if (surfaceHasExactMode(width, height, scale)) return ownedDisplayPreimageMatches();
    if (!ownedDisplayPreimageMatches()) return false;
    if (applyExactMode(width, height, scale)) {
        if (protectedNativeFullscreen_) {
            captureNativeFullscreenOwnedPreimage();
        } else {
            normalOwnedPreimage_ = livePreimage();
        }
    }
    // The next call verifies what this one changed.
    return false;
}

// --- Preimages ---

bool VTDesktopAdapter::captureNativeFullscreenOwnedPreimage() {
    if (!protectedNativeFullscreen_ || nativeRestorePhase_ != 0 || !physicalMirrorsSurface()) return false;
    nativeOwnedPreimage_ = livePreimage();
    return nativeOwnedPreimage_.has_value();
}

bool VTDesktopAdapter::nativeFullscreenOwnedPreimageMatches() const {
    if (!nativeOwnedPreimage_) return false;
    const auto live = livePreimage();
    return live && *live == *nativeOwnedPreimage_;
}

bool VTDesktopAdapter::ownedDisplayPreimageMatches() const {
    if (protectedNativeFullscreen_) return nativeFullscreenOwnedPreimageMatches();
    if (!normalOwnedPreimage_) return false;
    const auto live = livePreimage();
    return live && *live == *normalOwnedPreimage_;
}

std::optional<std::string> VTDesktopAdapter::nativeFullscreenOwnedPreimageData() const {
    const auto live = livePreimage();
    if (!live) return std::nullopt;
    try {
        return platform::JsonWriter::canonical(*live);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool VTDesktopAdapter::physicalModeIsOriginal() const {
    const auto mode = Displays::currentMode(physicalDisplayID_);
    return mode && originalMode_ && *mode == *originalMode_;
}

bool VTDesktopAdapter::discardUncreatedNativeFullscreenOwnership() {
    if (!protectedNativeFullscreen_ || nativeRestorePhase_ != 0 || displayID() != 0 || !originalMode_) return false;
    if (!VTNativeDisplayPreimage(physicalDisplayID_, 0) || Displays::mirrorsDisplay(physicalDisplayID_) != 0) {
        return false;
    }
    const auto rect = Displays::bounds(physicalDisplayID_);
    if (!isAt(rect, originalOrigin_) || !hasPointSize(*rect, *originalMode_) || !physicalModeIsOriginal()) return false;
    surface_.reset();
    originalMode_.reset();
    physicalDisplayID_ = 0;
    protectedNativeFullscreen_ = false;
    return true;
}

// --- Native restore ---

bool VTDesktopAdapter::normalizeNativeRestoreGeometry() {
    if (nativeRestorePhase_ != 0 || !nativeFullscreenOwnedPreimageMatches() || !surface_ || !originalMode_ ||
        !physicalMirrorsSurface()) {
        return false;
    }
    const auto width = static_cast<uint64_t>(originalMode_->pointWidth);
    const auto height = static_cast<uint64_t>(originalMode_->pointHeight);
    if (originalMode_->pointWidth <= 0 || originalMode_->pointHeight <= 0 ||
        !VTVirtualDisplay::sizeIsAllowed(width, height)) {
        return false;
    }
    restoringSurfaceID_ = displayID();
    nativeRestorePhase_ = 1;
    return surface_->resizeWithWidth(width, height, 1);
}

bool VTDesktopAdapter::nativeRestoreGeometryReady() const {
    const uint32_t surface = displayID();
    if (nativeRestorePhase_ != 1 || !originalMode_ || surface == 0 || surface != restoringSurfaceID_) return false;
    if (!Displays::isOnline(physicalDisplayID_) || !Displays::isOnline(surface) || !physicalMirrorsSurface()) {
        return false;
    }
    const auto mode = Displays::currentMode(surface);
    return mode && mode->pointWidth == originalMode_->pointWidth && mode->pointHeight == originalMode_->pointHeight &&
           mode->pixelWidth == originalMode_->pointWidth && mode->pixelHeight == originalMode_->pointHeight;
}

// The owner's confirmation of a ready native step: the live preimage becomes the owned one.
bool VTDesktopAdapter::confirmNativeStep(bool ready, bool& confirmed) {
    if (!ready) return false;
    nativeOwnedPreimage_ = livePreimage();
    if (nativeOwnedPreimage_) confirmed = true;
    return nativeOwnedPreimage_.has_value();
}

bool VTDesktopAdapter::confirmNativeRestoreGeometry() {
    return confirmNativeStep(nativeRestoreGeometryReady(), nativeNormalizedConfirmed_);
}

bool VTDesktopAdapter::restorePhysicalKeepingNativeSurface() {
    if (!nativeNormalizedConfirmed_ || !nativeFullscreenOwnedPreimageMatches() || !nativeRestoreGeometryReady()) {
        return false;
    }
    const uint32_t surface = displayID();
    if (!sameDisplays(onlineDisplays(), {physicalDisplayID_, surface})) return false;
    // The kept virtual display goes right of the restored physical display.
    const double x = originalOrigin_.x + static_cast<double>(originalMode_->pointWidth);
    const double y = originalOrigin_.y;
    if (!isFiniteInt32(x) || !isFiniteInt32(y) || std::trunc(x) != x || std::trunc(y) != y) return false;
    restoringSurfaceOrigin_ = {x, y};
    nativeRestorePhase_ = 2;
    const bool restored = configureDisplays([&](DisplayConfiguration& configuration) {
        return restorePhysicalOriginal(configuration) &&
               ok(configuration.configureOrigin(surface, static_cast<int32_t>(x), static_cast<int32_t>(y)));
    });
    if (!restored) return false;
    nativeRestorePhase_ = 3;
    return true;
}

bool VTDesktopAdapter::nativePhysicalRestoreReady() const {
    const uint32_t surface = displayID();
    if (nativeRestorePhase_ != 3 || !originalMode_ || surface == 0 || surface != restoringSurfaceID_) return false;
    if (!Displays::isOnline(physicalDisplayID_) || !Displays::isOnline(surface)) return false;
    if (Displays::mirrorsDisplay(physicalDisplayID_) != 0 || Displays::mirrorsDisplay(surface) != 0) return false;
    const auto physical = Displays::bounds(physicalDisplayID_);
    const auto kept = Displays::bounds(surface);
    if (!isAt(physical, originalOrigin_) || !isAt(kept, restoringSurfaceOrigin_)) return false;
    return !physical->intersects(*kept) && hasPointSize(*physical, *originalMode_) &&
           kept->width == physical->width && kept->height == physical->height && physicalModeIsOriginal();
}

bool VTDesktopAdapter::confirmNativePhysicalRestore() {
    return confirmNativeStep(nativePhysicalRestoreReady(), nativeSplitConfirmed_);
}

bool VTDesktopAdapter::releaseNativeRestoreSurface() {
    if (!nativeSplitConfirmed_ || !nativeFullscreenOwnedPreimageMatches() || !nativePhysicalRestoreReady()) {
        return false;
    }
    nativeRestorePhase_ = 4;
    surface_->close();
    surface_.reset();
    return true;
}

// The physical display's preimage alone exists and lists only it.
bool VTDesktopAdapter::releasedPhysicalAlone() const {
    const auto alone = VTNativeDisplayPreimage(physicalDisplayID_, 0);
    return alone && alone->at("states").size() == 1 && alone->at("states")[0].at("id") == physicalDisplayID_;
}

bool VTDesktopAdapter::nativeReleasedRestoreReady() const {
    if (nativeRestorePhase_ != 4 || !originalMode_ || !releasedPhysicalAlone()) return false;
    if (physicalDisplayID_ == 0 || restoringSurfaceID_ == 0 || physicalDisplayID_ == restoringSurfaceID_) return false;
    if (Displays::mirrorsDisplay(physicalDisplayID_) != 0) return false;
    const auto rect = Displays::bounds(physicalDisplayID_);
    return isAt(rect, originalOrigin_) && hasPointSize(*rect, *originalMode_) && physicalModeIsOriginal();
}

void VTDesktopAdapter::finishNativeRestore() {
    if (!nativeReleasedRestoreReady()) return;
    originalMode_.reset();
    physicalDisplayID_ = 0;
    restoringSurfaceID_ = 0;
    nativeRestorePhase_ = 5;
}

// --- Normal close ---

bool VTDesktopAdapter::normalPhysicalOriginal() const {
    if (!originalMode_ || physicalDisplayID_ == 0) return false;
    const bool online = Displays::isOnline(physicalDisplayID_);
    const bool inMirrorSet = Displays::isInMirrorSet(physicalDisplayID_);
    if (!online || inMirrorSet) return false;
    const auto mode = Displays::currentMode(physicalDisplayID_);
    const auto rect = Displays::bounds(physicalDisplayID_);
    if (!mode || !rect) return false;
    const auto current = modeSummary(*mode, rect->x, rect->y);
    const auto original = modeSummary(*originalMode_, originalOrigin_.x, originalOrigin_.y);
    return VTNormalDisplayOriginalProof(current, original, online, inMirrorSet) && hasPointSize(*rect, *originalMode_);
}

bool VTDesktopAdapter::closeChecked() {
    if (protectedNativeFullscreen_) return nativeRestorePhase_ == 5;
    if (physicalDisplayID_ == 0 && !surface_) return true;
    if (normalClosePhase_ > 0) return normalCloseReady();
    const bool physicalBack = normalPhysicalOriginal();
    if (displayID() == 0 && physicalBack) {
        normalClosePhase_ = 2;
        return normalCloseReady();
    }
    // Somebody already gave the physical display back and the virtual display still has its recorded mode.
    if (physicalBack && VTNormalDisplaySplitProof(livePreimage(), normalOwnedPreimage_, physicalDisplayID_, displayID())) {
        normalClosePhase_ = 1;
        return normalCloseReady();
    }
    const auto live = livePreimage();
    if (!normalOwnedPreimage_ || !live || *live != *normalOwnedPreimage_) return false;
    const bool restored = configureDisplays(
        [&](DisplayConfiguration& configuration) { return restorePhysicalOriginal(configuration); },
        [&] { normalClosePhase_ = 1; });
    if (!restored) return false;
    return normalCloseReady();
}

bool VTDesktopAdapter::normalCloseReady() {
    if (normalClosePhase_ == 0 || !normalPhysicalOriginal()) return false;
    if (normalClosePhase_ == 1) {
        if (!livePreimage()) return false;
        normalRetiredSurface_ = displayID();
        normalClosePhase_ = 2;
        if (surface_) surface_->close();
    }
    const auto online = onlineDisplays();
    if (online.size() != 1 || online[0] != physicalDisplayID_ || physicalDisplayID_ == normalRetiredSurface_) {
        return false;
    }
    if (!normalPhysicalOriginal()) return false;
    surface_.reset();
    originalMode_.reset();
    physicalDisplayID_ = 0;
    normalOwnedPreimage_.reset();
    normalClosePhase_ = 3;
    return true;
}

}  // namespace vantoro
