#pragma once

#include <filesystem>
#include <string>

namespace vantoro::testing {

// The home a test program's cases see outside their own: an empty folder of
// the program's in the shared temporary folder, which HOME and the XDG
// folders point at from before QApplication and the first fixture are made;
// an outer VANTORO_SIM_STATE is removed, so the simulated Mac is kept here too.
// A fixture member made before SetUp, or one still at work after TearDown,
// so writes here and never into the user's own settings or the simulated
// Mac that `scripts/run.sh` and `vantoro-sim` use. OutsideHomeCheck blames
// the case; the program removes the folder as it ends.
class ProgramHome {
public:
    // Throws std::system_error when the folder cannot be made.
    ProgramHome();
    ~ProgramHome();
    ProgramHome(const ProgramHome&) = delete;
    ProgramHome& operator=(const ProgramHome&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // What the home holds, each file and each empty folder by its path under
    // the home, comma-separated ("" when it is empty); it is removed as it is
    // read, so that only the case that wrote it is blamed.
    std::string takeLeft() const;

private:
    std::filesystem::path path_;
};

}  // namespace vantoro::testing
