#pragma once

#include <filesystem>
#include <optional>

#include "platform/files/StagingFolder.h"

namespace vantoro::platform {

// The staging folder of a writer that publishes again and again (a run's
// journal replaces its file at every change): opened at the first publish and
// kept, so each later one neither walks the folder's path nor opens and
// closes it. Every use checks the kept folder as the opening does (a
// directory of this user without group or other bits), and a folder removed
// since, or another folder asked for, is opened afresh.
class KeptStagingFolder {
public:
    // The open folder for `folder`, as StagingFolder::open gives it and with
    // its errors; Step::fileType when the kept one is no longer private.
    const StagingFolder& use(const std::filesystem::path& folder);

private:
    std::filesystem::path path_;
    std::optional<StagingFolder> folder_;
};

}  // namespace vantoro::platform
