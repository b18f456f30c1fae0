#pragma once

#include <cstddef>
#include <filesystem>

#include "platform/files/DurableFileOperations.h"

namespace vantoro::testing {

// The durable-file calls passed on to the system's, except that every sync
// of one directory fails with EIO, as a disk that cannot flush it would.
// Installed for its life. The directory is recognised at each sync, so it
// may be created after this object.
class DirectorySyncFailure final : public platform::DurableFileOperations {
public:
    explicit DirectorySyncFailure(std::filesystem::path directory);

    // How many syncs of the directory were failed: none means the writer never synced it.
    size_t failures() const { return failures_; }

    int createExclusive(int directory, const char* name, mode_t mode) override;
    std::error_code writeAll(const platform::FileDescriptor& file, std::string_view bytes) override;
    int syncFile(int file) override;
    int syncDirectory(int directory) override;
    int rename(int fromDirectory, const char* from, int toDirectory, const char* to, unsigned flags) override;
    int removeName(int directory, const char* name) override;

private:
    std::filesystem::path directory_;
    size_t failures_ = 0;
    Installation installation_;
};

}  // namespace vantoro::testing
