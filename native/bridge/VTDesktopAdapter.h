#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QCoro/QCoroTask>
#include <nlohmann/json.hpp>

#include "native/bridge/VTVirtualDisplay.h"
#include "platform/mac/DisplayConfiguration.h"
#include "platform/mac/DisplayServices.h"
#include "platform/types/Point.h"

namespace vantoro {

// Turns the physical main display into a mirror of the private virtual
// display at the size the viewer needs, and gives the physical display back
// exactly as it was. Every step is checked against a display preimage
// (VTNativeDisplayPreimage) recorded when the adapter made its change, so
// nothing is done to a desktop somebody else changed in between.
//
// Two ways back: the normal close (close phases 0 to 3) undoes the mirror and
// the mode in one configuration, then removes the virtual display; the native
// restore (restore phases 0 to 5), for an app in native fullscreen whose Space
// lives on the virtual display, first brings the virtual display to the
// physical display's original size, then restores the physical display while
// keeping the virtual one beside it, and only then releases it. Its owner
// confirms each native step from outside before the next is allowed.
//
// Main thread only. Never throws and never retries (but for the mode selection
// before mirroring): every refusal is false or nothing.
class VTDesktopAdapter {
public:
    // Reserves the planned serial of the adapter's future display.
    VTDesktopAdapter();
    // Runs close(), then gives back the reserved serial.
    ~VTDesktopAdapter();
    VTDesktopAdapter(const VTDesktopAdapter&) = delete;
    VTDesktopAdapter& operator=(const VTDesktopAdapter&) = delete;

    // Mirrors the physical display onto the virtual display at `width` x
    // `height` pixels and `scale` (1 or 2), creating the virtual display on the
    // first call and resizing it on later ones.
    QCoro::Task<bool> adaptWithWidth(uint64_t width, uint64_t height, uint64_t scale);
    // Called repeatedly until true: puts the virtual display into the exact
    // mode (answering false on the call that changes it) and then answers
    // whether the recorded preimage still holds.
    bool settleWithWidth(uint64_t width, uint64_t height, uint64_t scale);
    // Up to 20 attempts, 25 ms apart, to select the virtual display's exact mode.
    QCoro::Task<void> selectModeBeforeMirrorWithWidth(uint64_t width, uint64_t height, uint64_t scale);

    void protectNativeFullscreenOwnership() { protectedNativeFullscreen_ = true; }
    bool ownedDisplayPreimageMatches() const;
    bool nativeFullscreenOwnedPreimageMatches() const;
    bool captureNativeFullscreenOwnedPreimage();
    // Drops a native-fullscreen ownership whose virtual display never came to be.
    bool discardUncreatedNativeFullscreenOwnership();
    // The live preimage as compact sorted-key JSON.
    std::optional<std::string> nativeFullscreenOwnedPreimageData() const;

    // Native restore, in the order its owner runs it.
    bool normalizeNativeRestoreGeometry();
    bool nativeRestoreGeometryReady() const;
    bool confirmNativeRestoreGeometry();
    bool restorePhysicalKeepingNativeSurface();
    bool nativePhysicalRestoreReady() const;
    bool confirmNativePhysicalRestore();
    bool releaseNativeRestoreSurface();
    bool nativeReleasedRestoreReady() const;
    void finishNativeRestore();

    // Normal close.
    bool normalPhysicalOriginal() const;
    // Answers whether the close is complete.
    bool closeChecked();
    bool normalCloseReady();
    void close() { closeChecked(); }

    uint32_t plannedSerial() const { return plannedSerial_; }
    uint32_t displayID() const { return surface_ ? surface_->displayID() : 0; }
    uint32_t physicalDisplayID() const { return physicalDisplayID_; }
    void setPhysicalDisplayID(uint32_t display) { physicalDisplayID_ = display; }
    const std::shared_ptr<VTVirtualDisplay>& surface() const { return surface_; }
    void setSurface(std::shared_ptr<VTVirtualDisplay> surface) { surface_ = std::move(surface); }
    const std::optional<platform::DisplayMode>& originalMode() const { return originalMode_; }
    void setOriginalMode(std::optional<platform::DisplayMode> mode) { originalMode_ = mode; }
    platform::Point originalOrigin() const { return originalOrigin_; }
    void setOriginalOrigin(platform::Point origin) { originalOrigin_ = origin; }
    bool protectedNativeFullscreen() const { return protectedNativeFullscreen_; }
    const std::optional<nlohmann::json>& nativeOwnedPreimage() const { return nativeOwnedPreimage_; }
    void setNativeOwnedPreimage(std::optional<nlohmann::json> preimage) { nativeOwnedPreimage_ = std::move(preimage); }
    bool nativeNormalizedConfirmed() const { return nativeNormalizedConfirmed_; }
    void setNativeNormalizedConfirmed(bool confirmed) { nativeNormalizedConfirmed_ = confirmed; }
    bool nativeSplitConfirmed() const { return nativeSplitConfirmed_; }
    void setNativeSplitConfirmed(bool confirmed) { nativeSplitConfirmed_ = confirmed; }
    int64_t nativeRestorePhase() const { return nativeRestorePhase_; }
    void setNativeRestorePhase(int64_t phase) { nativeRestorePhase_ = phase; }
    uint32_t restoringSurfaceID() const { return restoringSurfaceID_; }
    void setRestoringSurfaceID(uint32_t display) { restoringSurfaceID_ = display; }
    platform::Point restoringSurfaceOrigin() const { return restoringSurfaceOrigin_; }
    void setRestoringSurfaceOrigin(platform::Point origin) { restoringSurfaceOrigin_ = origin; }
    const std::optional<nlohmann::json>& normalOwnedPreimage() const { return normalOwnedPreimage_; }
    void setNormalOwnedPreimage(std::optional<nlohmann::json> preimage) { normalOwnedPreimage_ = std::move(preimage); }
    int64_t normalClosePhase() const { return normalClosePhase_; }
    void setNormalClosePhase(int64_t phase) { normalClosePhase_ = phase; }
    uint32_t normalRetiredSurface() const { return normalRetiredSurface_; }
    void setNormalRetiredSurface(uint32_t display) { normalRetiredSurface_ = display; }

private:
    std::optional<nlohmann::json> livePreimage() const;
    bool physicalMirrorsSurface() const;
    bool surfaceHasExactMode(uint64_t width, uint64_t height, uint64_t scale) const;
    bool applyExactMode(uint64_t width, uint64_t height, uint64_t scale);
    bool recordPhysicalOriginal();
    bool mirrorPhysicalOntoSurface();
    bool recordAdaptedPreimage();
    bool failAdaptation(bool createdSurface);
    void undoCreatedSurface();
    bool restorePhysicalOriginal(platform::DisplayConfiguration& configuration);
    bool confirmNativeStep(bool ready, bool& confirmed);
    bool physicalModeIsOriginal() const;
    bool releasedPhysicalAlone() const;

    uint32_t plannedSerial_ = 0;
    bool serialReserved_ = false;
    uint32_t physicalDisplayID_ = 0;
    std::shared_ptr<VTVirtualDisplay> surface_;
    std::optional<platform::DisplayMode> originalMode_;
    platform::Point originalOrigin_;
    bool protectedNativeFullscreen_ = false;
    std::optional<nlohmann::json> nativeOwnedPreimage_;
    bool nativeNormalizedConfirmed_ = false;
    bool nativeSplitConfirmed_ = false;
    int64_t nativeRestorePhase_ = 0;
    uint32_t restoringSurfaceID_ = 0;
    platform::Point restoringSurfaceOrigin_;
    std::optional<nlohmann::json> normalOwnedPreimage_;
    int64_t normalClosePhase_ = 0;
    uint32_t normalRetiredSurface_ = 0;
};

}  // namespace vantoro
