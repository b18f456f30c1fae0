#include "native/App/cli/SingleInstance.h"

#include <unistd.h>

#include <algorithm>
#include <system_error>

#include "native/SpacesRuntime/retirements/NativeOwnerArrangementRetirement.h"
#include "platform/files/BundleInfo.h"
#include "platform/mac/RunningApplication.h"

namespace vantoro::cli::SingleInstance {

std::string bundleIdentifier() {
    const auto bundle = platform::BundleInfo::main();
    return bundle && !bundle->identifier.empty() ? bundle->identifier : "com.vantoro.mac";
}

bool runningInstanceAlone() {
    const auto apps = platform::RunningApplication::withBundleIdentifier(bundleIdentifier());
    return std::all_of(apps.begin(), apps.end(), [](const auto& app) { return app.pid == getpid(); });
}

ExclusiveProcessAnswer exclusiveProcessCheck(const std::filesystem::path& pgrep) {
    if (!runningInstanceAlone()) return ExclusiveProcessAnswer::anotherInstance;
    try {
        return NativeOwnerArrangementRetirement::searchExclusiveNativeProcess(pgrep);
    } catch (const std::system_error&) {
        // The tool is missing, or this process could not start it or wait for it.
        return ExclusiveProcessAnswer::searchFailed;
    }
}

}  // namespace vantoro::cli::SingleInstance
