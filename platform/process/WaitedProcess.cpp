#include "platform/process/WaitedProcess.h"

#include <sys/wait.h>

#include <cerrno>
#include <system_error>

#include "platform/process/QuietSpawn.h"

namespace vantoro::platform::WaitedProcess {

int run(const std::filesystem::path& program, const std::vector<std::string>& arguments,
        const std::vector<std::string>& environment) {
    const pid_t child = QuietSpawn::start(program, arguments, environment, QuietSpawn::Tie::waited);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) throw std::system_error(errno, std::generic_category(), "waitpid");
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace vantoro::platform::WaitedProcess
