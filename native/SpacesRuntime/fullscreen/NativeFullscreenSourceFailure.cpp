#include "native/SpacesRuntime/fullscreen/NativeFullscreenSourceFailure.h"

namespace vantoro {

const char* NativeFullscreenSourceFailure::sentence(Case value) {
    switch (value) {
        case Case::unavailable: return "The current fullscreen app could not be verified. Remote video has not started.";
        case Case::changed: return "The original fullscreen app or desktop changed. Remote video has not started.";
    }
    return "";
}

bool NativeFullscreenSourceFailure::isChanged(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const NativeFullscreenSourceFailure& error) {
        return error == Case::changed;
    } catch (...) {
        return false;
    }
}

}  // namespace vantoro
