#include "native/App/cli/CensusReturnRetirementMode.h"

#include <string>
#include <utility>

#include "native/App/cli/ReviewOperands.h"
#include "native/SpacesRuntime/retiring/NativeCensusReturnRetirementSteps.h"

namespace vantoro::cli::CensusReturnRetirementMode {
namespace {

namespace Retirement = NativeCensusReturnRetirement;

constexpr const char* kInspect = "--inspect-census-return-retirement";
constexpr const char* kWord = "retain-historical-unknown-no-return";
constexpr const char* kRetired =
    "Census return authority relinquished from exact observed state. Historical return remains unknown; no selection or frame "
    "action was issued.";
constexpr const char* kHeld = "Census return review held; no effect was replayed. ";

QCoro::Task<std::string> perform(ArgumentVector arguments, std::filesystem::path directory) {
    if (arguments.at(1) == kInspect) co_return Retirement::inspect(directory);
    auto retirement = Retirement::retire(directory, ReviewOperands::censusRetirementPins(arguments, kWord));
    co_await retirement;
    co_return kRetired;
}

}  // namespace

QCoro::Task<int> run(ArgumentVector arguments) { return ReviewOperands::performOnRun(std::move(arguments), perform, kHeld); }

}  // namespace vantoro::cli::CensusReturnRetirementMode
