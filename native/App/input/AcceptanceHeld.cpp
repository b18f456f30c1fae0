#include "native/App/input/AcceptanceHeld.h"

namespace vantoro::input {

const char* AcceptanceHeld::what() const noexcept {
    switch (reason_) {
        case Case::unsafe: return "unsafe";
        case Case::timeout: return "timeout";
        case Case::clipboardChanged: return "clipboardChanged";
        case Case::clipboardUnavailable: return "clipboardUnavailable";
    }
    return "unsafe";
}

}  // namespace vantoro::input
