#include "native/App/cli/HeldErrorDescription.h"

#include "native/SpacesRuntime/storage/JournalError.h"

namespace vantoro::cli {

std::string heldErrorDescription(const std::exception& error) {
    if (dynamic_cast<const JournalError*>(&error)) return std::string("JournalError.") + error.what();
    return error.what();
}

}  // namespace vantoro::cli
