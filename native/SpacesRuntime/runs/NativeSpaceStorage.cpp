#include "native/SpacesRuntime/runs/NativeSpaceStorage.h"

#include <sys/stat.h>

#include <cerrno>
#include <system_error>

#include "native/SpacesRuntime/NativeFullscreenTeardownJournal.h"
#include "native/SpacesRuntime/runs/RunHolds.h"
#include "native/SpacesRuntime/storage/RunPaths.h"
#include "platform/encoding/Uuid.h"

namespace vantoro::NativeSpaceStorage {

std::filesystem::path newRun() {
    const std::filesystem::path run = RunPaths::root() / platform::Uuid::random().string();
    if (::mkdir(run.c_str(), 0700) != 0) throw std::system_error(errno, std::generic_category(), "The run directory could not be created");
    return run;
}

std::vector<std::filesystem::path> recoverableRuns() { return recoverableRuns(RunPaths::root()); }

std::vector<std::filesystem::path> recoverableRuns(const std::filesystem::path& root) {
    NativeFullscreenTeardownJournal::validateStorageDirectory(root);
    std::vector<std::filesystem::path> runs;
    for (const auto& run : RunPaths::runEntries(root)) {
        if (RunHolds::owesRecovery(run)) runs.push_back(run);
    }
    return runs;
}

}  // namespace vantoro::NativeSpaceStorage
