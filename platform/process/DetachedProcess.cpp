#include "platform/process/DetachedProcess.h"

#include <system_error>

#include "platform/process/QuietSpawn.h"

namespace vantoro::platform::DetachedProcess {
namespace {

bool spawn(const std::filesystem::path& program, const std::vector<std::string>& arguments,
           const std::optional<std::vector<std::string>>& environment) {
    try {
        QuietSpawn::start(program, arguments, environment, QuietSpawn::Tie::detached);
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

}  // namespace

bool start(const std::filesystem::path& program, const std::vector<std::string>& arguments) {
    return spawn(program, arguments, std::nullopt);
}

bool start(const std::filesystem::path& program, const std::vector<std::string>& arguments,
           const std::vector<std::string>& environment) {
    return spawn(program, arguments, environment);
}

}  // namespace vantoro::platform::DetachedProcess
