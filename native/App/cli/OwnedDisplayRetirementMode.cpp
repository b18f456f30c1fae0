#include "native/App/cli/OwnedDisplayRetirementMode.h"

#include <cstdio>
#include <exception>
#include <string>

#include "native/App/cli/ExitStatus.h"
#include "native/App/cli/HeldLine.h"
#include "native/App/cli/InspectionText.h"
#include "native/SpacesRuntime/retiring/NativeOwnedDisplayObservedRetirementSteps.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/SpacesRuntime/storage/ReceiptFiles.h"
#include "native/SpacesRuntime/storage/RunPaths.h"

namespace vantoro::cli::OwnedDisplayRetirementMode {
namespace {

namespace Retirement = NativeOwnedDisplayObservedRetirement;

constexpr const char* kInspect = "--inspect-owned-display-retirement";
constexpr const char* kWord = "end-observed-owned-display-authority-no-cleanup-success";
constexpr const char* kRetired =
    "Observed owned-display authority ended. Original history is preserved; no display or window effect was replayed.";
constexpr const char* kHeld = "Owned-display review held; preserve all history. ";

QCoro::Task<void> retire(const std::filesystem::path& directory, const ArgumentVector& arguments) {
    JournalError::require(arguments.at(9) == kWord, JournalError::Case::invalidProof);
    const std::string manifest = ReceiptFiles::readManifest(arguments.at(8));
    co_await Retirement::retire(directory, arguments.at(4), arguments.at(5), arguments.at(6), arguments.at(3), arguments.at(7),
                                manifest);
}

}  // namespace

QCoro::Task<int> run(ArgumentVector arguments) {
    const auto directory = RunPaths::rootLocation() / arguments.at(2);
    try {
        if (arguments.at(1) == kInspect) {
            const std::string inspection = co_await Retirement::inspect(directory, arguments.at(3));
            InspectionText::print(inspection);
        } else {
            co_await retire(directory, arguments);
            std::printf("%s\n", kRetired);
        }
    } catch (const std::exception&) {
        co_return held(kHeld, std::current_exception());
    }
    co_return done;
}

}  // namespace vantoro::cli::OwnedDisplayRetirementMode
