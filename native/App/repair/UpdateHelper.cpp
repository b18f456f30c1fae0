#include "native/App/repair/UpdateHelper.h"

#include <stdexcept>

#include "platform/files/Directories.h"
#include "platform/process/DetachedProcess.h"
#include "platform/process/WaitedProcess.h"

namespace vantoro::UpdateHelper {

std::filesystem::path stage(const std::filesystem::path& source, const std::filesystem::path& attempt) {
    const auto helper = attempt / fileName;
    std::filesystem::copy_file(source, helper);
    std::filesystem::permissions(helper, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
    return helper;
}

std::vector<std::string> environment() {
    std::error_code ignored;
    std::filesystem::path temporary = std::filesystem::temp_directory_path(ignored);
    if (temporary.empty()) temporary = "/tmp";
    return {"PATH=/usr/bin:/bin", "HOME=" + platform::Directories::home().string(), "TMPDIR=" + temporary.string()};
}

bool verify(const std::filesystem::path& helper, const std::filesystem::path& plan) {
    return platform::WaitedProcess::run(helper, {"--verify-update", plan.string()}, environment()) == 0;
}

void startInstaller(const std::filesystem::path& helper, const std::filesystem::path& plan) {
    if (!platform::DetachedProcess::start(helper, {"--install-update", plan.string()}, environment())) {
        throw std::runtime_error("The update installer could not be started.");
    }
}

}  // namespace vantoro::UpdateHelper
