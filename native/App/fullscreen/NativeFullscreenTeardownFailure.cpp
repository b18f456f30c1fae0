#include "native/App/fullscreen/NativeFullscreenTeardownFailure.h"

#include "native/SpacesRuntime/storage/JournalError.h"
#include "platform/types/GenericErrorDescription.h"
#include "platform/encoding/CharacterPrefix.h"

namespace vantoro {
namespace {

// The error's own description. JournalError has no sentence (its text is its
// case name, for logs), so it is described by type and case as the system
// describes such an error; the held-cleanup code reads that form.
std::string descriptionOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const JournalError& failure) {
        return platform::genericErrorDescription("JournalError", static_cast<int64_t>(failure.value()));
    } catch (const std::exception& failure) {
        return failure.what();
    } catch (...) {
        return platform::genericErrorDescription("UnknownError", 0);
    }
}

}  // namespace

NativeFullscreenTeardownFailure::NativeFullscreenTeardownFailure(const std::string& stage, const std::string& detail)
    : stage_(platform::characterPrefix(stage, kStageLimit)),
      detail_(platform::characterPrefix(detail, kDetailLimit)),
      description_("Fullscreen cleanup held at " + stage_ + ": " + detail_ + " No display or desktop effect was replayed.") {}

NativeFullscreenTeardownFailure NativeFullscreenTeardownFailure::of(const std::string& stage, const std::exception_ptr& error) {
    return NativeFullscreenTeardownFailure(stage, descriptionOf(error));
}

}  // namespace vantoro
