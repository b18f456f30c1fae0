#pragma once

#include <filesystem>

namespace vantoro::fuzz {

// A fresh folder only this user can enter (0700), removed with everything in
// it when this goes: the place of the files a target hands to a reader.
class PrivateFolder {
public:
    PrivateFolder();
    ~PrivateFolder();
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace vantoro::fuzz
