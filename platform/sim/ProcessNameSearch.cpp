#include "platform/sim/ProcessNameSearch.h"

#include <unistd.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "platform/files/Directories.h"
#include "platform/process/LinuxProcessTable.h"
#include "platform/process/ProcessEnvironment.h"
#include "platform/sim/SimulatedMac.h"

namespace vantoro::sim {
namespace {

// A folder as a comparable path: links resolved as far as the folder
// exists, dot parts and a trailing separator dropped.
std::filesystem::path comparable(const std::filesystem::path& folder) {
    std::error_code error;
    auto resolved = std::filesystem::weakly_canonical(folder, error);
    if (error) resolved = folder.lexically_normal();
    return resolved.has_filename() || !resolved.has_relative_path() ? resolved : resolved.parent_path();
}

// The two folders whose sharing makes two processes one machine's.
struct MachineFolders {
    std::filesystem::path simulatedMac;
    std::filesystem::path applicationSupport;

    static MachineFolders of(const platform::Directories::EnvironmentLookup& environment,
                             const std::filesystem::path& workingDirectory) {
        return {comparable(SimulatedMac::directoryNamedBy(environment, workingDirectory)),
                comparable(platform::Directories::applicationSupport(environment))};
    }

    bool shareAny(const MachineFolders& other) const {
        return simulatedMac == other.simulatedMac || applicationSupport == other.applicationSupport;
    }
};

std::optional<MachineFolders> foldersOf(int32_t pid) {
    const auto environment = platform::ProcessEnvironment::of(pid);
    if (!environment) return std::nullopt;
    return MachineFolders::of(environment->lookup(), environment->workingDirectory());
}

bool nameMatches(int32_t pid, const std::regex& pattern) {
    const auto name = platform::LinuxProcessTable::name(pid);
    return name && std::regex_match(*name, pattern);
}

}  // namespace

std::vector<int32_t> ProcessNameSearch::sameMachine(const std::regex& pattern) {
    // This process's own folders are read the same way, so both sides resolve alike.
    const auto own = foldersOf(::getpid());
    if (!own) throw std::runtime_error("cannot read this process's own environment in /proc");
    std::vector<int32_t> found;
    for (const int32_t pid : platform::LinuxProcessTable::pids()) {
        if (pid == ::getpid() || !nameMatches(pid, pattern)) continue;
        const auto folders = foldersOf(pid);
        if (folders && folders->shareAny(*own)) found.push_back(pid);
    }
    return found;
}

}  // namespace vantoro::sim
