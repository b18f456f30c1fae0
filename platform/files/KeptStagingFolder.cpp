#include "platform/files/KeptStagingFolder.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/files/DurableFile.h"
#include "platform/files/DurableFileError.h"

namespace vantoro::platform {

const FileDescriptor& KeptStagingFolder::use(const std::filesystem::path& folder) {
    if (descriptor_ && path_ == folder) {
        struct stat status {};
        if (::fstat(descriptor_.get(), &status) != 0)
            throw DurableFileError(DurableFileError::Step::open, {errno, std::generic_category()});
        // A removed folder keeps its descriptor but takes no new names: open the one now at the path.
        if (status.st_nlink > 0) {
            DurableFile::requirePrivateStaging(status);
            return descriptor_;
        }
    }
    descriptor_ = DurableFile::openStaging(folder);
    path_ = folder;
    return descriptor_;
}

}  // namespace vantoro::platform
