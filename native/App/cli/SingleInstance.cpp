#include "native/App/cli/SingleInstance.h"

#include <unistd.h>

#include <algorithm>
#include <exception>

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

bool exclusiveProcess(const std::filesystem::path& pgrep) {
    if (!runningInstanceAlone()) return false;
    try {
        NativeOwnerArrangementRetirement::requireExclusiveNativeProcess(pgrep);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace vantoro::cli::SingleInstance
