#pragma once

#include <filesystem>
#include <vector>

namespace vantoro {

// The run directories under the Spaces run root: creating them and listing
// those that still need recovery.
namespace NativeSpaceStorage {

// A new, empty run directory named by a fresh upper-case UUID (0700). It takes
// no lock and writes nothing into it; creation errors are std::system_error.
std::filesystem::path newRun();

// The runs under `root` (or the run root) that still need recovery
// (RunHolds::owesRecovery), in listing order. Reads only; any error ends the
// listing with that error and no partial list.
std::vector<std::filesystem::path> recoverableRuns();
std::vector<std::filesystem::path> recoverableRuns(const std::filesystem::path& root);

}  // namespace NativeSpaceStorage
}  // namespace vantoro
