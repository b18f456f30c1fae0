#pragma once

#include <sys/types.h>

#include <filesystem>

#include "platform/files/FileDescriptor.h"

namespace vantoro::platform {

// A staging folder open for publish: a directory (not a link) of this user
// without group or other bits, since anything staged there is about to
// become a durable file. It keeps the folder's identity from its opening, so
// a publish knows which folder it stages in without asking the system again.
class StagingFolder {
public:
    // Whether the folder still stands where it was opened.
    enum class Standing { inPlace, removed };

    // Opens `folder`, creating it 0700 when missing. Step::create when it
    // cannot be made, Step::open when it cannot be opened, Step::fileType
    // when it is not such a directory.
    static StagingFolder open(const std::filesystem::path& folder);

    const FileDescriptor& descriptor() const { return descriptor_; }
    dev_t device() const { return device_; }
    ino_t inode() const { return inode_; }

    // Checks the open folder as its opening did: Step::fileType once it is
    // no longer private, Standing::removed once it has no links left (it
    // takes no new names then), Step::open when it cannot be asked.
    Standing recheck() const;

private:
    StagingFolder(FileDescriptor descriptor, dev_t device, ino_t inode);

    FileDescriptor descriptor_;
    dev_t device_;
    ino_t inode_;
};

}  // namespace vantoro::platform
