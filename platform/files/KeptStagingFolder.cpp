#include "platform/files/KeptStagingFolder.h"

namespace vantoro::platform {

const StagingFolder& KeptStagingFolder::use(const std::filesystem::path& folder) {
    // A removed folder keeps its descriptor but takes no new names: open the one now at the path.
    if (folder_ && path_ == folder && folder_->recheck() == StagingFolder::Standing::inPlace) return *folder_;
    folder_ = StagingFolder::open(folder);
    path_ = folder;
    return *folder_;
}

}  // namespace vantoro::platform
