#include "native/App/cli/InputAcceptanceMode.h"

#include <cstdio>
#include <cstdlib>

#include "native/App/cli/SingleInstance.h"
#include "native/App/input/AcceptanceArguments.h"
#include "native/App/input/AcceptanceExit.h"
#include "native/App/input/AcceptanceResultFile.h"
#include "native/App/input/NativeOwnedInputAcceptance.h"
#include "platform/mac/Accessibility.h"

namespace vantoro::cli {
namespace {

[[noreturn]] void refuse(input::AcceptanceExit status) {
    std::fflush(nullptr);
    std::_Exit(status);
}

}  // namespace

void runInputAcceptance(ModeContext& context) {
    const auto arguments = input::AcceptanceArguments::parse(context.arguments.all());
    if (!arguments) refuse(input::AcceptanceExit::usage);
    if (!SingleInstance::runningInstanceAlone()) refuse(input::AcceptanceExit::temporaryFailure);
    if (!platform::Accessibility::isProcessTrusted()) {
        std::fputs("Existing Accessibility authority is required; no prompt was requested.\n", stderr);
        refuse(input::AcceptanceExit::noPermission);
    }
    auto output = input::AcceptanceResultFile::create(arguments->resultPath);
    if (!output) refuse(input::AcceptanceExit::cannotCreate);
    input::NativeOwnedInputAcceptance::run(context.argc, context.argv, std::move(*output), arguments->paste);
}

}  // namespace vantoro::cli
