#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/files/DurableFileOperations.h"

namespace vantoro::testing {

// Thrown out of the durable-file call the power was cut before: the process
// is then as good as gone, so nothing should catch it but the test.
struct PowerCut {};

// A file system that loses power. Installed for its life in place of the
// durable-file operations, it passes every call to the real file system and
// remembers what a sync has made durable: a file's bytes once the file is
// synced, a directory's names once the directory is synced. A power loss then
// rewrites every directory it saw to that durable state (unsynced bytes
// dropped, unsynced creations, renames and removals undone), as a crash of
// the machine would; a name that comes back for a file that still has
// another name is a second link to it, as on the disk. What a directory held
// when first seen counts as durable.
// It can also fail one call with an errno, and cut the power before any one
// call, counting the create, write, file sync, rename and directory sync
// calls from 0.
class PowerLossFiles final : public platform::DurableFileOperations {
public:
    enum class Call { create, write, fileSync, rename, directorySync };

    PowerLossFiles();

    // The `index`th counted call throws PowerCut instead of running, and
    // every later call does nothing.
    void cutPowerBefore(size_t index);
    // The next call of `call` fails with `error` without touching the file system.
    void failNext(Call call, int error);
    // Runs `operation`; false when the power was cut during it.
    bool runUntilPowerCut(const std::function<void()>& operation);
    // The power loss: every directory seen goes back to its durable state.
    // The power is then on again, with the durable state as the new start.
    void loseUnsyncedState();
    size_t calls() const { return calls_; }

    int createExclusive(int directory, const char* name, mode_t mode) override;
    std::error_code writeAll(const platform::FileDescriptor& file, std::string_view bytes) override;
    int syncFile(int file) override;
    int syncDirectory(int directory) override;
    int rename(int fromDirectory, const char* from, int toDirectory, const char* to, unsigned flags) override;
    int removeName(int directory, const char* name) override;

private:
    struct Inode {
        std::string bytes;
        std::string durableBytes;
        mode_t mode = 0600;
    };
    struct Directory {
        std::map<std::string, size_t> names;  // name to inode
        std::map<std::string, size_t> durableNames;
    };

    // Each file that keeps its durable state, by inode, at one of its names.
    using Kept = std::map<size_t, std::filesystem::path>;

    // Counts the call and answers whether it may run; throws PowerCut at the
    // cut, and sets errno for a refused one.
    bool admit(Call call);
    Directory& directory(int descriptor);
    // Whether `name` is durable as it is: the same file, with its bytes synced.
    bool unchanged(const Directory& folder, const std::string& name) const;
    // Removes every name of `folder` at `path` that is not durable as it is,
    // and notes in `kept` the files the others keep.
    void dropUnsynced(const std::filesystem::path& path, const Directory& folder, Kept& kept) const;
    // Brings back the durable names removed, linked to the file's kept name
    // when it has one.
    void restoreDurable(const std::filesystem::path& path, Directory& folder, Kept& kept);

    std::vector<Inode> inodes_;
    std::map<std::filesystem::path, Directory> directories_;
    std::map<int, size_t> written_;  // open descriptor to inode
    size_t calls_ = 0;
    std::optional<size_t> cut_;
    bool powerOff_ = false;
    std::optional<std::pair<Call, int>> failure_;
    Installation installation_;
};

// Runs `write` once for each durable-file call it makes, cutting the power
// before that call, and once more to its end, each time after `arrange` (on
// the real file system, so what it leaves counts as durable); after each
// power loss `check` sees the files, told whether `write` had returned.
void cutPowerAtEveryCall(const std::function<void()>& arrange, const std::function<void()>& write,
                         const std::function<void(bool returned)>& check);

}  // namespace vantoro::testing
