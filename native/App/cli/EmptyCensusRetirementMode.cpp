#include "native/App/cli/EmptyCensusRetirementMode.h"

#include <string>

#include "native/App/cli/ReviewOperands.h"
#include "native/SpacesRuntime/retiring/NativeEmptyCensusRetirementSteps.h"

namespace vantoro::cli::EmptyCensusRetirementMode {
namespace {

namespace Retirement = NativeEmptyCensusRetirement;

constexpr const char* kInspect = "--inspect-unarmed-desktop-census";
constexpr const char* kWord = "retain-unconfirmed-preparation-history";
constexpr const char* kRetired =
    "Empty census authority relinquished. Mission Control is closed and current state observed now; historical preparation and "
    "restoration remain unconfirmed. No selection was replayed.";
constexpr const char* kHeld = "Empty census review held; preserve all journals. ";

QCoro::Task<std::string> perform(ArgumentVector arguments) {
    if (arguments.at(1) == kInspect) co_return Retirement::inspect(arguments.at(2));
    auto retirement = Retirement::retire(arguments.at(2), ReviewOperands::censusRetirementPins(arguments, kWord));
    co_await retirement;
    co_return kRetired;
}

}  // namespace

QCoro::Task<int> run(ArgumentVector arguments) {
    auto operation = perform(arguments);
    auto outcome = ReviewOperands::printOrHold(std::move(operation), kHeld);
    co_return co_await outcome;
}

}  // namespace vantoro::cli::EmptyCensusRetirementMode
