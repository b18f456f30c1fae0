#include "native/App/capture/start/CaptureOwnedDisplay.h"

#include "native/SpacesRuntime/fullscreen/FullscreenReadValues.h"
#include "native/SpacesRuntime/session/NativeSpacesSession.h"
#include "native/bridge/VTDesktopAdapter.h"
#include "platform/mac/DisplayServices.h"

namespace vantoro {
namespace {

// The private display's vendor and model numbers.
constexpr uint32_t kOwnedDisplayVendor = 0x5654;
constexpr uint32_t kOwnedDisplayModel = 1;

}  // namespace

void CaptureOwnedDisplay::record(const VTDesktopAdapter& adapter) {
    namespace Displays = platform::DisplayServices;
    if (!binding) return;
    const uint32_t shown = adapter.displayID();
    if (adapter.physicalDisplayID() != binding->physical || shown == 0) FullscreenReadValues::changed();
    if (Displays::vendorNumber(shown) != kOwnedDisplayVendor || Displays::modelNumber(shown) != kOwnedDisplayModel ||
        Displays::serialNumber(shown) != binding->serial || !adapter.ownedDisplayPreimageMatches()) {
        FullscreenReadValues::changed();
    }
    const auto uuid = Displays::uuid(shown);
    const auto preimage = adapter.nativeFullscreenOwnedPreimageData();
    if (!uuid || !preimage) FullscreenReadValues::changed();
    session->observeOwnedDisplay(shown, *uuid, *preimage);
    surface = shown;
    surfaceUUID = *uuid;
}

}  // namespace vantoro
