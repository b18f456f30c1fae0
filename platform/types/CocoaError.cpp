#include "platform/types/CocoaError.h"

namespace vantoro::platform {
namespace {

const char* sentence(CocoaError::Code code) {
    switch (code) {
        case CocoaError::fileReadUnknown: return "The file could not be opened.";
        case CocoaError::fileWriteUnknown: return "The file could not be saved.";
        case CocoaError::validationMultipleErrors: return "Multiple validation errors occurred.";
        case CocoaError::validationMissingMandatoryProperty: return "A mandatory value is missing.";
    }
    return "The operation could not be completed.";
}

}  // namespace

CocoaError::CocoaError(Code code) : std::runtime_error(sentence(code)), code_(code) {}

}  // namespace vantoro::platform
