#include "native/SpacesRuntime/adapter/NativeFullscreenCleanupDiagnostic.h"

#include "platform/encoding/CharacterPrefix.h"

namespace vantoro {

NativeFullscreenCleanupDiagnostic::NativeFullscreenCleanupDiagnostic(std::string stage, std::string detail)
    : stage_(platform::characterPrefix(stage, 64)),
      detail_(platform::characterPrefix(detail, 128)),
      description_("Fullscreen cleanup held at " + stage_ + ". No display or desktop effect was replayed.") {}

}  // namespace vantoro
