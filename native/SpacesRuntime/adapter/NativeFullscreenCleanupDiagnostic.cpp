#include "native/SpacesRuntime/adapter/NativeFullscreenCleanupDiagnostic.h"

#include <utility>

#include "native/SpacesRuntime/model/NativeSpaceFailureCase.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "platform/encoding/CharacterPrefix.h"

namespace vantoro {

NativeFullscreenCleanupDiagnostic::NativeFullscreenCleanupDiagnostic(std::string stage, std::string detail)
    : stage_(platform::characterPrefix(stage, 64)),
      detail_(platform::characterPrefix(detail, 128)),
      description_("Fullscreen cleanup held at " + stage_ + ": " + detail_ + ". No display or desktop effect was replayed.") {}

NativeFullscreenCleanupDiagnostic NativeFullscreenCleanupDiagnostic::wrapping(std::string stage, const std::exception& error) {
    if (const auto* failure = dynamic_cast<const NativeSpaceFailure*>(&error)) {
        return NativeFullscreenCleanupDiagnostic(std::move(stage), caseDescription(*failure));
    }
    if (const auto* journal = dynamic_cast<const JournalError*>(&error)) {
        return NativeFullscreenCleanupDiagnostic(std::move(stage), name(journal->value()));
    }
    return NativeFullscreenCleanupDiagnostic(std::move(stage), error.what());
}

}  // namespace vantoro
