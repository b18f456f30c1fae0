#include "native/SpacesRuntime/NativeFullscreenCleanupDiagnostic.h"

#include "native/SpacesRuntime/CharacterPrefix.h"

namespace vantoro {

NativeFullscreenCleanupDiagnostic::NativeFullscreenCleanupDiagnostic(std::string stage, std::string detail)
    : stage_(characterPrefix(stage, 64)),
      detail_(characterPrefix(detail, 128)),
      description_("Fullscreen cleanup held at " + stage_ + ". No display or desktop effect was replayed.") {}

}  // namespace vantoro
