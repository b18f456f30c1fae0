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
#include "native/App/cli/InspectionText.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/SpacesRuntime/storage/RunPaths.h"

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

CensusRetirementPins censusRetirementPins(const ArgumentVector& a, const char* word) {
    CensusRetirementPins pins;
    pins.current = currentNumber(a.at(9));
    JournalError::require(a.at(11) == word, JournalError::Case::invalidProof);
    pins.visitSHA = a.at(3);
    pins.intentsSHA = a.at(4);
    pins.baselineSHA = a.at(5);
    pins.originalSHA = a.at(6);
    pins.reviewerSHA = a.at(8);
    pins.observationSHA = a.at(10);
    pins.originalManifest = plainManifest(a.at(7));
    return pins;
}

QCoro::Task<int> printOrHold(QCoro::Task<std::string> operation, const char* heldPrefix) {
    try {
        const std::string printed = co_await operation;
        InspectionText::print(printed);
    } catch (const std::exception&) {
        co_return held(heldPrefix, std::current_exception());
    }
    co_return done;
}

QCoro::Task<int> performOnRun(ArgumentVector arguments, RunOperation operation, const char* heldPrefix) {
    const auto directory = RunPaths::rootLocation() / arguments.at(2);
    auto performed = operation(arguments, directory);
    auto outcome = printOrHold(std::move(performed), heldPrefix);
    co_return co_await outcome;
}

}  // namespace vantoro::cli::ReviewOperands
