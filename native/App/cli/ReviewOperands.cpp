#include "native/App/cli/ReviewOperands.h"

#include <cerrno>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <system_error>

#include "native/App/cli/ArgumentShapes.h"
#include "native/App/cli/ExitStatus.h"
#include "native/App/cli/HeldLine.h"
#include "native/SpacesRuntime/storage/JournalError.h"

namespace vantoro::cli::ReviewOperands {

std::string plainManifest(const std::string& path) {
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::system_error(errno ? errno : EIO, std::generic_category(), "The manifest file could not be read");
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw std::system_error(EIO, std::generic_category(), "The manifest file could not be read");
    return bytes;
}

uint64_t currentNumber(const std::string& text) {
    const auto value = ArgumentShapes::nonzeroDecimal(text);
    JournalError::require(value.has_value(), JournalError::Case::invalidProof);
    return *value;
}

QCoro::Task<int> printOrHold(QCoro::Task<std::string> operation, const char* heldPrefix) {
    try {
        const std::string printed = co_await operation;
        std::printf("%s\n", printed.c_str());
    } catch (const std::exception& error) {
        co_return held(heldPrefix, error);
    }
    co_return done;
}

}  // namespace vantoro::cli::ReviewOperands
