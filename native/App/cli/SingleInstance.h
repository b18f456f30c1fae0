#pragma once

#include <filesystem>
#include <string>

namespace vantoro::cli::SingleInstance {

// The bundle identifier the checks ask for: the main bundle's, or
// "com.vantoro.mac" when there is none.
std::string bundleIdentifier();

// Every running application with the bundle identifier is this process
// (an empty list passes).
bool runningInstanceAlone();

// The check of the modes that must run alone: the running-instance check,
// then `pgrep -x` for "VantoroMac" and for "mac-transport" in that order,
// each of which must start, end with status 0 or 1 and print nothing but
// lines naming this process, and no line at all for "mac-transport" (a
// running transport helper refuses). Anything unexpected refuses.
bool exclusiveProcess(const std::filesystem::path& pgrep = "/usr/bin/pgrep");

}  // namespace vantoro::cli::SingleInstance
