#include "native/App/repair/InstallIdentity.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace vantoro::InstallIdentity {

std::optional<std::string> marker(const std::filesystem::path& bundle) {
    struct statx status {};
    if (::statx(AT_FDCWD, bundle.c_str(), 0, STATX_INO | STATX_BTIME, &status) != 0 || !(status.stx_mask & STATX_INO)) {
        return std::nullopt;
    }
    const long long birth = (status.stx_mask & STATX_BTIME) ? static_cast<long long>(status.stx_btime.tv_sec) : 0;
    return std::to_string(status.stx_ino) + ":" + std::to_string(birth);
}

bool check(const std::optional<std::string>& current, platform::UserDefaults& defaults, double nowSeconds) {
    const auto stored = defaults.stringForKey(markerKey);
    const double handover = defaults.doubleForKey(handoverKey).value_or(0);
    const bool resume = defaults.boolForKey(resumeAccessKey).value_or(false);
    defaults.remove(handoverKey);
    defaults.remove(resumeAccessKey);
    if (!current) return false;
    defaults.setString(markerKey, *current);
    if (stored == current) return false;
    const double elapsed = nowSeconds - handover;
    return handover > 0 && elapsed >= 0 && elapsed < handoverWindowSeconds && resume;
}

}  // namespace vantoro::InstallIdentity
