#include "platform/sim/SimulatedMac.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/tasks/Clock.h"
#include "platform/files/Directories.h"
#include "platform/files/DurableFile.h"
#include "platform/files/DurableFileError.h"
#include "platform/files/FileLock.h"
#include "platform/encoding/JsonWriter.h"
#include "platform/encoding/JsonReader.h"
#include "platform/process/LinuxProcessTable.h"
#include "platform/sim/Commands.h"
#include "platform/sim/DefaultMac.h"
#include "platform/machine/SimError.h"

namespace vantoro::sim {
namespace {

// The machine's state directory in Application Support when no variable names one.
constexpr const char* kDefaultFolder = "VantoroSimulatedMac";

[[noreturn]] void ioFailure(const std::string& what, const std::filesystem::path& path, int error) {
    throw SimError(SimError::Case::io, what + " " + path.string() + ": " + std::strerror(error));
}

std::string readAll(int fd, const std::filesystem::path& path) {
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ioFailure("cannot read", path, errno);
        if (n == 0) return bytes;
        bytes.append(buffer, static_cast<size_t>(n));
    }
}

// Whether a process that owns a virtual display or a display configuration
// still runs: a simulated one while its app has that birth, a real one while
// /proc has it with that birth.
bool ownerAlive(const SimState& state, int32_t pid, uint64_t birth) {
    if (pid > platform::kLargestLinuxPid) {
        const RunningApp* app = state.app(pid);
        return app && app->birth == birth;
    }
    // Asked at every read of the machine: the stat entry alone.
    const auto info = platform::LinuxProcessTable::statEntry(pid);
    return info && info->status != platform::ProcessStatus::zombie && info->birth == birth;
}

// Whether a process that configured a display for its lifetime, or that
// created a virtual display or a window of its own, has ended.
bool hasEndedOwner(const SimState& state, const std::function<bool(int32_t, uint64_t)>& alive) {
    const bool reverts = std::any_of(state.displayReverts.begin(), state.displayReverts.end(),
                                     [&](const DisplayRevert& revert) { return !alive(revert.ownerPid, revert.ownerBirth); });
    const bool displays = std::any_of(state.displays.begin(), state.displays.end(), [&](const Display& display) {
        return display.virtualDisplay && !alive(display.virtualDisplay->ownerPid, display.virtualDisplay->ownerBirth);
    });
    return reverts || displays || state.hasWindowWithoutOwner(alive) || state.hasRealProcessAppWithoutProcess(alive);
}

// The state file read last and what it parsed to. A process reads the machine
// far more often than the machine changes, and the same bytes always parse to
// the same state, so equal bytes skip the parse and share the parsed state.
struct ParsedState {
    std::filesystem::path file;
    std::string bytes;
    std::shared_ptr<const SimState> state;
};

std::mutex parsedMutex;
std::optional<ParsedState> lastParsed;

std::shared_ptr<const SimState> parsedBefore(const std::filesystem::path& file, const std::string& bytes) {
    std::lock_guard lock(parsedMutex);
    if (!lastParsed || lastParsed->file != file || lastParsed->bytes != bytes) return nullptr;
    return lastParsed->state;
}

void rememberParsed(const std::filesystem::path& file, const std::string& bytes, std::shared_ptr<const SimState> state) {
    std::lock_guard lock(parsedMutex);
    lastParsed = ParsedState{file, bytes, std::move(state)};
}

// Lets crash tests stop a writer between its complete temporary file and the rename.
void stopBeforeRenameWhenAsked(const std::string& step) {
    if (step == "rename" && std::getenv("VANTORO_SIM_STOP_BEFORE_RENAME")) ::raise(SIGSTOP);
}

}  // namespace

SimulatedMac::SimulatedMac(std::filesystem::path directory) : directory_(std::move(directory)) {}

SimulatedMac SimulatedMac::open() {
    // No working folder given: a relative name stays relative until made absolute here.
    return SimulatedMac(std::filesystem::absolute(directoryNamedBy(platform::Directories::ownVariable, {})));
}

std::filesystem::path SimulatedMac::defaultDirectory() { return platform::Directories::applicationSupport() / kDefaultFolder; }

std::filesystem::path SimulatedMac::directoryNamedBy(const platform::Directories::EnvironmentLookup& environment,
                                                     const std::filesystem::path& workingDirectory) {
    if (const auto named = environment("VANTORO_SIM_STATE"); named && !named->empty()) return workingDirectory / *named;
    return platform::Directories::applicationSupport(environment) / kDefaultFolder;
}

SimState SimulatedMac::read() const { return *readShared(); }

std::shared_ptr<const SimState> SimulatedMac::readShared() const {
    if (auto stored = loadShared()) return stored;
    // Nothing stored yet: seed the machine under the lock (another process may be seeding it too).
    return std::make_shared<const SimState>(transact([](SimState& state) { return state; }));
}

SimCall SimulatedMac::call(std::string_view operation) const {
    auto state = readShared();
    if (!state->hasFault(operation)) return SimCall{std::nullopt, std::move(state)};
    return transact([&](SimState& current) {
        SimCall result{current.takeFault(operation), nullptr};
        if (result.fault && result.fault->effect == FaultEffect::mutate) Commands::runScript(current, result.fault->value);
        result.state = std::make_shared<const SimState>(current);
        return result;
    });
}

void SimulatedMac::reset() const {
    ensureDirectory();
    try {
        platform::FileLock lock(directory_ / "state.lock");
        store(defaultMac());
    } catch (const std::system_error& error) {
        throw SimError(SimError::Case::io, error.what());
    }
}

void SimulatedMac::update(const std::function<void(SimState&)>& change) const {
    ensureDirectory();
    std::optional<platform::FileLock> lock;
    try {
        lock.emplace(directory_ / "state.lock");
    } catch (const std::system_error& error) {
        throw SimError(SimError::Case::io, error.what());
    }
    const std::optional<SimState> stored = load();
    SimState state = stored ? *stored : defaultMac();
    change(state);
    if (!stored || state != *stored) store(state);
}

void SimulatedMac::ensureDirectory() const {
    std::error_code error;
    std::filesystem::create_directories(directory_.parent_path(), error);
    if (::mkdir(directory_.c_str(), 0700) != 0 && errno != EEXIST) ioFailure("cannot create", directory_, errno);
}

std::optional<SimState> SimulatedMac::load() const {
    auto stored = loadShared();
    if (!stored) return std::nullopt;
    return *stored;
}

std::shared_ptr<const SimState> SimulatedMac::loadShared() const {
    const auto path = stateFile();
    std::optional<platform::DurableFile::OpenedFile> file;
    try {
        file = platform::DurableFile::openRegular(path);
    } catch (const platform::DurableFileError& error) {
        throw SimError(SimError::Case::io, "cannot open " + path.string() + ": " + error.what());
    }
    if (!file) return nullptr;
    const std::string bytes = readAll(file->descriptor.get(), path);
    auto parsed = parsedBefore(path, bytes);
    if (!parsed) {
        try {
            parsed = std::make_shared<const SimState>(platform::JsonReader::parse(bytes).get<SimState>());
        } catch (const std::exception& error) {
            throw SimError(SimError::Case::corrupt,
                           "the simulated Mac's state " + path.string() + " cannot be read (" + error.what() +
                               "); it is left as it is: move it away or run \"vantoro-sim reset\"");
        }
        rememberParsed(path, bytes, parsed);
    }
    // Every reader sees the machine as the window server leaves it once a
    // process has ended: its configurations for its lifetime undone, its
    // virtual displays and windows gone.
    // Each owner is asked about once per read, however many displays and
    // windows it holds, so that the whole read sees one answer for it.
    std::vector<std::pair<std::pair<int32_t, uint64_t>, bool>> answered;
    const auto alive = [&](int32_t pid, uint64_t birth) {
        const auto owner = std::make_pair(pid, birth);
        const auto known = std::find_if(answered.begin(), answered.end(), [&](const auto& one) { return one.first == owner; });
        if (known != answered.end()) return known->second;
        return answered.emplace_back(owner, ownerAlive(*parsed, pid, birth)).second;
    };
    // ... and with the full-screen animations moved on to the present.
    const int64_t now = platform::Clock::current().wallMilliseconds();
    const bool animating = parsed->nativeFullScreenDue(now);
    if (!hasEndedOwner(*parsed, alive) && !animating) return parsed;
    auto state = std::make_shared<SimState>(*parsed);
    state->revertDisplaysOfEndedProcesses(alive);
    state->removeVirtualDisplaysWithoutOwner(alive);
    state->removeWindowsWithoutOwner(alive);
    state->removeRealProcessAppsWithoutProcess(alive);
    if (animating) state->advanceNativeFullScreen(now);
    return state;
}

// Called with the lock held, so a temporary file left by a writer that died
// is stale and is replaced.
void SimulatedMac::store(const SimState& state) const {
    std::string bytes;
    try {
        bytes = platform::JsonWriter::write(nlohmann::json(state));
    } catch (const platform::JsonWriteError& error) {
        throw SimError(SimError::Case::invalid, std::string("the state cannot be stored: ") + error.what());
    }
    const std::string temporaryName = "state.json.tmp";
    const auto temporary = directory_ / temporaryName;
    if (::unlink(temporary.c_str()) != 0 && errno != ENOENT) ioFailure("cannot remove", temporary, errno);
    try {
        platform::DurableFile::replace(directory_, stateFile().filename().string(), temporaryName, bytes,
                                       platform::DurableFile::DirectoryLink::follow, stopBeforeRenameWhenAsked);
    } catch (const platform::DurableFileError& error) {
        throw SimError(SimError::Case::io, "cannot store " + stateFile().string() + ": " + error.what());
    }
}

}  // namespace vantoro::sim
