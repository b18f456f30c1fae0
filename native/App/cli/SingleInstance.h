#pragma once

#include <filesystem>
#include <string>

#include "native/SpacesRuntime/retirements/ExclusiveProcessAnswer.h"
#include "platform/mac/CommandLineTools.h"

namespace vantoro::cli::SingleInstance {

// The bundle identifier the checks ask for: the main bundle's, or
// "com.vantoro.mac" when there is none.
std::string bundleIdentifier();

// Every running application with the bundle identifier is this process
// (an empty list passes).
bool runningInstanceAlone();

// The check of the modes that must run alone: the running-instance check
// (another application with the bundle identifier is anotherInstance), then
// the retirements' own single-instance search
// (NativeOwnerArrangementRetirement::searchExclusiveNativeProcess with
// `pgrep`, the Mac's path of the search unless a caller gives another). A
// search tool that cannot be started answers searchFailed, as one that fails
// does. The modes refuse every answer but alone alike.
ExclusiveProcessAnswer exclusiveProcessCheck(const std::filesystem::path& pgrep = platform::CommandLineTools::kProcessSearch);

}  // namespace vantoro::cli::SingleInstance
