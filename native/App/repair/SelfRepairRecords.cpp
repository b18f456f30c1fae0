// The held record scan and the archive of the self-repair.

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <time.h>

#include <cerrno>
#include <iterator>
#include <system_error>

#include "native/App/audio/AudioMuteJournal.h"
#include "native/App/audio/AudioMuteJournalFiles.h"
#include "native/App/repair/RecordFile.h"
#include "native/App/repair/RecordInteger.h"
#include "native/App/repair/SelfRepair.h"
#include "native/SpacesRuntime/capcut/CapCutRefreshJournal.h"
#include "native/SpacesRuntime/runs/NativeSpaceStorage.h"
#include "platform/encoding/JsonReader.h"
#include "platform/encoding/Uuid.h"

namespace vantoro::SelfRepair {
namespace {

namespace fs = std::filesystem;

// A guard record is a few dozen bytes; anything far larger is not one.
constexpr size_t kGuardReadLimit = 65'536;

// The episode's completion acknowledges its closed journal, as every guard
// start requires of another session. An empty or cut completion (a write an
// earlier build could leave) would otherwise refuse every later guard for
// good, while no repair ever settled it.
bool completedValidly(const fs::path& session) {
    try {
        AudioMuteJournal::validate(session, std::nullopt, std::nullopt, AudioMuteJournal::EpisodeState::completed);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Every entry of `directory` in listing order; an unreadable directory lists nothing.
std::vector<fs::path> listing(const fs::path& directory) {
    std::vector<fs::path> entries;
    std::error_code error;
    fs::directory_iterator it(directory, error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) entries.push_back(it->path());
    if (error) return {};
    return entries;
}

std::vector<fs::path> visibleEntries(const fs::path& directory) {
    std::vector<fs::path> visible;
    for (auto& entry : listing(directory)) {
        if (entry.filename().string().rfind('.', 0) != 0) visible.push_back(std::move(entry));
    }
    return visible;
}

// Whether the session's guard is known to be still running.
bool guardRunning(const fs::path& session, const GuardAlive& alive) {
    const auto bytes = readRecordFile(session / "guard.json", kGuardReadLimit);
    if (!bytes) return false;
    nlohmann::json guard;
    try {
        guard = platform::JsonReader::parse(*bytes);
    } catch (const nlohmann::json::exception&) {
        return false;
    }
    if (!guard.is_object()) return false;
    const auto pid = guard.find("pid");
    const auto birth = guard.find("birth");
    if (pid == guard.end() || birth == guard.end()) return false;
    // A number no process could have (a fraction, out of range) names no live guard.
    const auto pidValue = recordInteger<int32_t>(*pid);
    const auto birthValue = recordInteger<uint64_t>(*birth);
    return pidValue && birthValue && alive(*pidValue, *birthValue);
}

bool pendingCapCutRefresh() {
    try {
        CapCutRefreshJournal::requireNoPending();
        return false;
    } catch (const std::exception&) {
        return true;
    }
}

[[noreturn]] void fail(const char* what, const fs::path& path, int error) {
    throw fs::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

// Creates `directory` with 0700; an existing directory is reused when `reuse` says so.
void makeDirectory(const fs::path& directory, bool reuse) {
    if (::mkdir(directory.c_str(), 0700) == 0) return;
    const int error = errno;
    struct stat status {};
    if (error == EEXIST && reuse && ::lstat(directory.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) return;
    fail("cannot create the self-repair directory", directory, error);
}

// Creates the missing directories from `base` (which exists) down to `directory`, each 0700.
void makeDirectories(const fs::path& base, const fs::path& relative, bool reuseLast) {
    fs::path current = base;
    auto part = relative.begin();
    while (part != relative.end()) {
        current /= *part;
        const bool last = std::next(part) == relative.end();
        makeDirectory(current, !last || reuseLast);
        ++part;
    }
}

}  // namespace

std::vector<fs::path> heldRecords(const fs::path& support, HeldRuns heldRuns, CapCutPending capCutPending) {
    std::vector<fs::path> held;
    const fs::path runRoot = support / runRootName;
    if (recordExists(runRoot)) {
        if (!heldRuns) heldRuns = [] { return NativeSpaceStorage::recoverableRuns(); };
        try {
            held = heldRuns();
        } catch (const std::exception&) {
            // A journal that cannot be judged safely holds its run like any other hold.
            held = visibleEntries(runRoot);
        }
    }
    for (auto& session : stuckAudioSessions(support)) held.push_back(std::move(session));
    const fs::path capCutRoot = support / capCutName;
    if (recordExists(capCutRoot) && (capCutPending ? capCutPending() : pendingCapCutRefresh())) {
        for (auto& entry : visibleEntries(capCutRoot)) held.push_back(std::move(entry));
    }
    return held;
}

std::vector<fs::path> stuckAudioSessions(const fs::path& support, GuardAlive alive) {
    if (!alive) {
        alive = [](int32_t pid, uint64_t birth) { return AudioMuteJournalFiles::birth(pid) == birth; };
    }
    std::vector<fs::path> stuck;
    for (auto& session : listing(support / audioGuardName)) {
        if (!platform::Uuid::parse(session.filename().string())) continue;
        if (completedValidly(session)) continue;
        if (!guardRunning(session, alive)) stuck.push_back(std::move(session));
    }
    return stuck;
}

std::string archiveDirectoryName(std::chrono::system_clock::time_point now) {
    const time_t seconds = std::chrono::system_clock::to_time_t(now);
    struct tm utc {};
    gmtime_r(&seconds, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H-%M-%SZ", &utc);
    return std::string(stamp) + "-" + platform::Uuid::random().string().substr(0, 8);
}

std::optional<fs::path> archive(const std::vector<fs::path>& records, const fs::path& support,
                                std::chrono::system_clock::time_point now) {
    if (records.empty()) return std::nullopt;
    const fs::path name = fs::path(archiveName) / archiveDirectoryName(now);
    makeDirectories(support, name, false);
    const fs::path archived = support / name;
    for (const auto& record : records) {
        const fs::path source = record.parent_path().filename();
        makeDirectories(archived, source, true);
        const fs::path target = archived / source / record.filename();
        // Never over anything: the archive keeps every record whole.
        if (::renameat2(AT_FDCWD, record.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
            fail("cannot move a held record into the self-repair archive", record, errno);
        }
    }
    return archived;
}

}  // namespace vantoro::SelfRepair
