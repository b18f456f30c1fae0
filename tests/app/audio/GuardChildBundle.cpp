#include "tests/app/audio/GuardChildBundle.h"

#include "tests/support/BuildPaths.h"
#include "tests/support/FileBytes.h"

namespace vantoro::testing {

GuardChildBundle::GuardChildBundle(std::filesystem::path bundle, const std::string& fault) : bundle_(std::move(bundle)) {
    const auto executable = bundle_ / "Contents/MacOS/VantoroMac";
    std::filesystem::create_directories(executable.parent_path());
    std::filesystem::copy_file(std::filesystem::path(testBundle()) / "Contents/Info.plist", bundle_ / "Contents/Info.plist");
    // A link: the double finds its fault by the path it was started with.
    std::filesystem::create_symlink(std::filesystem::path(testBinaryDir()) / "tests/doubles/audio-guard-double", executable);
    writeFileBytes(executable.string() + ".fault", fault + "\n");
}

}  // namespace vantoro::testing
