#include "platform/files/DurableFileError.h"

#include <string>

namespace vantoro::platform {
namespace {

std::string describe(DurableFileError::Step step, const std::error_code& code) {
    return std::string(name(step)) + ": " + code.message() + " (errno " + std::to_string(code.value()) + ")";
}

}  // namespace

DurableFileError::DurableFileError(Step step, std::error_code code)
    : std::runtime_error(describe(step, code)), step_(step), code_(code) {}

const char* name(DurableFileError::Step step) {
    switch (step) {
        case DurableFileError::Step::open: return "open";
        case DurableFileError::Step::fileType: return "fileType";
        case DurableFileError::Step::create: return "create";
        case DurableFileError::Step::write: return "write";
        case DurableFileError::Step::fileSync: return "fileSync";
        case DurableFileError::Step::close: return "close";
        case DurableFileError::Step::rename: return "rename";
        case DurableFileError::Step::directorySync: return "directorySync";
        case DurableFileError::Step::clean: return "clean";
    }
    return "unknown";
}

}  // namespace vantoro::platform
