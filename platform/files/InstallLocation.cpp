#include "platform/files/InstallLocation.h"

#include "platform/files/Directories.h"

namespace vantoro::platform::InstallLocation {

std::filesystem::path applicationBundle() {
    // Only the build that carries the tests compiles this file with the hook (see CMakeLists.txt).
#ifdef VANTORO_TEST_INSTALL_LOCATION
    return Directories::home() / "Applications" / "Vantoro.app";
#else
    return "/Applications/Vantoro.app";
#endif
}

}  // namespace vantoro::platform::InstallLocation
