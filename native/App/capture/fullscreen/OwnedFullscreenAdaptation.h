#pragma once

#include <memory>
#include <utility>

#include "native/SpacesRuntime/fullscreen/NativeFullscreenAdaptationPreparation.h"

namespace vantoro {

class VTDesktopAdapter;

// One adaptation of the private display under a native-fullscreen source:
// the proof taken right before the display changed and the adapter that
// changed it, kept together so that the cleanup reviews the source against
// the display it was adapted on.
struct OwnedFullscreenAdaptation {
    OwnedFullscreenAdaptation(NativeFullscreenAdaptationPreparation preparation, std::shared_ptr<VTDesktopAdapter> adapter)
        : preparation(std::move(preparation)), adapter(std::move(adapter)) {}

    NativeFullscreenAdaptationPreparation preparation;
    std::shared_ptr<VTDesktopAdapter> adapter;
};

}  // namespace vantoro
