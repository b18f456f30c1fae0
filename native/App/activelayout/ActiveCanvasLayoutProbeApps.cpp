#include <array>
#include <string_view>

#include "native/App/activelayout/ActiveCanvasLayoutProbe.h"
#include "platform/process/ProcessTable.h"

namespace vantoro::ActiveCanvasLayoutProbe {

namespace {

struct Overlay {
    std::string_view bundle;
    std::string_view path;
};

constexpr std::array<Overlay, 3> kOverlays{{
    {"com.apple.apps.launcher", "/System/Applications/Apps.app"},
    {"com.apple.Spotlight", "/System/Library/CoreServices/Spotlight.app"},
    {"com.apple.launchpad.launcher", "/System/Applications/Launchpad.app"},
}};

// The bundle an executable lies in, as the Mac reports executables
// ("<bundle>/Contents/MacOS/<name>"); nothing for one outside a bundle.
std::optional<std::string> bundlePath(const std::optional<std::string>& executable) {
    if (!executable) return std::nullopt;
    const auto marker = executable->rfind("/Contents/MacOS/");
    if (marker == std::string::npos || marker == 0) return std::nullopt;
    if (executable->find('/', marker + 16) != std::string::npos) return std::nullopt;
    return executable->substr(0, marker);
}

}  // namespace

bool systemOverlay(const std::optional<std::string>& bundle, const std::optional<std::string>& executable) {
    if (!bundle) return false;
    for (const auto& overlay : kOverlays) {
        if (*bundle == overlay.bundle) return bundlePath(executable) == std::string(overlay.path);
    }
    return false;
}

std::optional<uint64_t> birth(int32_t pid) {
    if (pid < 0) return std::nullopt;
    const auto entry = platform::ProcessTable::current().info(pid);
    if (!entry || entry->pid != pid || entry->birth / 1'000'000 == 0) return std::nullopt;
    return entry->birth;
}

}  // namespace vantoro::ActiveCanvasLayoutProbe
