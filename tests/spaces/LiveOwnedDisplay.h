#pragma once

#include <unistd.h>

#include "native/SpacesRuntime/ledger/NativeOwnedDisplayBinding.h"
#include "native/SpacesRuntime/ledger/NativeOwnedDisplayRelease.h"
#include "native/SpacesRuntime/model/NativeQualifiedStickyProvider.h"
#include "native/bridge/VTDesktopAdapter.h"
#include "native/bridge/VTNativeSpaceBridge.h"
#include "platform/mac/DisplayServices.h"

// Bindings and release proofs of the private display over the simulated Mac's
// live main display, owned by the calling process. No test framework here:
// child programs use them too.
namespace vantoro::testing {

// The binding a capture start makes for the main display.
inline NativeOwnedDisplayBinding bindingForMainDisplay(const VTDesktopAdapter& desktop) {
    const uint32_t physical = platform::DisplayServices::mainDisplayID();
    const auto mode = platform::DisplayServices::currentMode(physical).value();
    const auto bounds = platform::DisplayServices::bounds(physical).value();
    const auto host = NativeQualifiedStickyProvider::currentHost();
    NativeOwnedDisplayBinding binding;
    binding.id = platform::Uuid::random();
    binding.physical = physical;
    binding.serial = desktop.plannedSerial();
    binding.ownerPID = ::getpid();
    binding.ownerBirth = VTNativeSpaceBridge::processEpoch(::getpid());
    binding.mode =
        NativeFullscreenOriginalMode{mode.pointWidth, mode.pointHeight, mode.pixelWidth, mode.pixelHeight, mode.modeID};
    binding.bounds = Rect{bounds.x, bounds.y, bounds.width, bounds.height};
    binding.generation = 1;
    binding.width = 1280;
    binding.height = 720;
    binding.scale = 2;
    binding.osBuild = host.osBuild;
    binding.sourceSHA256 = host.nativeSourceSHA256;
    binding.recoveryIdentity = NativeOwnedDisplayRecoveryIdentity::capture(physical);
    return binding;
}

// The release proof read from the live physical display.
inline NativeOwnedDisplayRelease releaseOfLiveDisplay(uint32_t physical, uint32_t surface, const std::string& surfaceUUID) {
    const auto mode = platform::DisplayServices::currentMode(physical).value();
    const auto bounds = platform::DisplayServices::bounds(physical).value();
    const auto online = platform::DisplayServices::onlineDisplayList(16);
    return NativeOwnedDisplayRelease{
        physical,
        surface,
        surfaceUUID,
        NativeFullscreenOriginalMode{mode.pointWidth, mode.pointHeight, mode.pixelWidth, mode.pixelHeight, mode.modeID},
        Rect{bounds.x, bounds.y, bounds.width, bounds.height},
        platform::DisplayServices::mainDisplayID() == physical,
        platform::DisplayServices::mirrorsDisplay(physical),
        online.ids};
}

}  // namespace vantoro::testing
