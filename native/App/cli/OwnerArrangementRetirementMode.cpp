#include "native/App/cli/OwnerArrangementRetirementMode.h"

#include <string>
#include <utility>

#include "native/App/cli/ReviewOperands.h"
#include "native/SpacesRuntime/retiring/NativeOwnerArrangementRetirementSteps.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/SpacesRuntime/storage/ReceiptFiles.h"

namespace vantoro::cli::OwnerArrangementRetirementMode {
namespace {

namespace Retirement = NativeOwnerArrangementRetirement;

constexpr const char* kInspect = "--inspect-owner-arrangement-retirement";
constexpr const char* kWord = "retain-current-windows-abandon-old-arrangement-restoration";
constexpr const char* kRetired =
    "Current window positions retained. Old arrangement authority relinquished; history and unknown preparation were preserved. "
    "No desktop effect was issued.";
constexpr const char* kHeld = "Owner arrangement decision held; preserve all history. ";

QCoro::Task<std::string> perform(ArgumentVector arguments, std::filesystem::path directory) {
    if (arguments.at(1) == kInspect) {
        auto inspection = Retirement::inspect(directory);
        co_return co_await inspection;
    }
    JournalError::require(arguments.at(7) == kWord, JournalError::Case::invalidProof);
    auto retirement = Retirement::retire(directory, arguments.at(3), arguments.at(4), arguments.at(5),
                                         ReceiptFiles::readManifest(arguments.at(6)));
    co_await retirement;
    co_return kRetired;
}

}  // namespace

QCoro::Task<int> run(ArgumentVector arguments) { return ReviewOperands::performOnRun(std::move(arguments), perform, kHeld); }

}  // namespace vantoro::cli::OwnerArrangementRetirementMode
