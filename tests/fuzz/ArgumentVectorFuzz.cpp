// An operator's argument vector (the arguments cut at the input's NUL bytes,
// as the kernel hands them over): the entry's tests of it with the options it
// knows, the shape checks of every operand, and the self-test's parse.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "native/App/cli/ArgumentShapes.h"
#include "native/App/cli/ArgumentVector.h"
#include "native/App/cli/ReviewOperands.h"
#include "native/App/input/AcceptanceArguments.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "tests/fuzz/support/CorpusReplay.h"
#include "tests/fuzz/support/FuzzInput.h"
#include "tests/fuzz/support/Refusals.h"

namespace vantoro::fuzz {
namespace {

constexpr const char* kOptions[] = {"--probe-admin-diagnostics",
                                    "--probe-owned-input-acceptance",
                                    "--owned-sticky-calibration-child",
                                    "--probe-owned-sticky-calibration",
                                    "--local-audio-guard",
                                    "--probe-remote-audio",
                                    "--probe-capture",
                                    "--capture-file",
                                    "--matched-frames-dir",
                                    "--review-unknown-desktop-visit",
                                    "--retire-census-return-observed",
                                    "--include-paste"};

void checkShapes(const std::string& operand) {
    cli::ArgumentShapes::isUuid(operand);
    cli::ArgumentShapes::isCanonicalRunIdentifier(operand);
    cli::ArgumentShapes::displayNumber(operand);
    cli::ArgumentShapes::nonzeroDecimal(operand);
    cli::ArgumentShapes::isAbsolutePath(operand);
    // A refused "current" number is the operator's error, reported as such.
    refusalsAllowed<JournalError>([&] { cli::ReviewOperands::currentNumber(operand); });
}

}  // namespace

void argumentVector(const uint8_t* data, size_t size) {
    std::vector<std::string> arguments;
    for (const auto part : partsOf(textOf(data, size))) arguments.emplace_back(part);
    const cli::ArgumentVector vector(arguments);
    for (const char* option : kOptions) {
        vector.anywhere(option);
        vector.firstArgument(option);
        vector.position(option);
        vector.valueAfter(option);
    }
    vector.firstArgumentIn({"--review-original-frame", "--review-owner-frame", "--inspect-current-closure"});
    vector.at(vector.count());
    for (const auto& operand : vector.all()) checkShapes(operand);
    input::AcceptanceArguments::parse(arguments);
}

TEST(ArgumentVectorFuzz, ReplaysItsCorpus) { replayCorpus("argumentVector", argumentVector); }

}  // namespace vantoro::fuzz
