#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "native/App/audio/AudioMuteCompletion.h"
#include "native/App/audio/AudioMuteJournal.h"
#include "native/App/audio/AudioMuteJournalFiles.h"
#include "native/App/audio/AudioMuteJournalHeld.h"
#include "platform/files/FileDescriptor.h"
#include "platform/encoding/Uuid.h"

namespace vantoro {
namespace {

namespace files = AudioMuteJournalFiles;
using Case = AudioMuteJournalFailure::Case;
using State = AudioMuteJournal::EpisodeState;

bool listed(const std::vector<std::string>& listing, const char* name) {
    return std::ranges::find(listing, name) != listing.end();
}

// Creates the root (0700) and whatever leads to it; an existing root stays as it is.
void createRoot(const std::filesystem::path& root) {
    std::filesystem::create_directories(root.parent_path());
    if (::mkdir(root.c_str(), 0700) != 0 && errno != EEXIST) {
        throw std::system_error(errno, std::generic_category(), "mkdir");
    }
}

// The root's ".lock", held exclusively without waiting; released when the descriptor closes.
platform::FileDescriptor lockRoot(const std::filesystem::path& root) {
    const auto path = root / ".lock";
    platform::FileDescriptor lock(::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    AudioMuteJournalFailure::require(lock.isOpen(), Case::storage, "lock file cannot be opened");
    struct stat status {};
    requireHeld(::fstat(lock.get(), &status) == 0 && status.st_uid == ::getuid() && status.st_nlink == 1 &&
                    S_ISREG(status.st_mode) && (status.st_mode & 0077) == 0,
                "lock file owner and mode");
    requireHeld(::flock(lock.get(), LOCK_EX | LOCK_NB) == 0, "lock busy");
    return lock;
}

AudioMuteJournal::Session readSession(const std::filesystem::path& episode) {
    return files::decode<AudioMuteJournal::Session>(files::read(episode / "session.json", files::recordReadLimit),
                                                    AudioMuteJournal::sessionKeys());
}

AudioMuteJournal::Identity readIdentity(const std::filesystem::path& episode) {
    return files::decode<AudioMuteJournal::Identity>(files::read(episode / "guard.json", files::recordReadLimit),
                                                     AudioMuteJournal::identityKeys());
}

void writeCompletion(const std::filesystem::path& episode, const AudioMuteJournal::Session& session,
                     const AudioMuteJournal::Identity& identity) {
    const auto closed = AudioMuteJournal::validate(episode, session, identity, State::closed);
    files::once(episode / "completion.json", AudioMuteCompletion{1, 92, session.id, identity, session.parentPID,
                                                                 session.parentBirth, 0, closed.terminalDigest});
    AudioMuteJournal::validate(episode, session, identity, State::completed);
}

}  // namespace

AudioMuteJournal::Session AudioMuteJournal::prepare() {
    const auto root = files::root();
    createRoot(root);
    files::directory(root);
    const auto lock = lockRoot(root);
    requireNoPending(std::nullopt, root);
    const auto parentBirth = files::birth(::getpid());
    requireHeld(parentBirth.has_value(), "own birth cannot be read");
    const Session session{1, 92, platform::Uuid::random().string(), ::getuid(), ::getpid(), *parentBirth};
    files::syncDirectory(root.parent_path(), files::DirectoryPrivacy::notWritableByOthers);
    return prepareSession(session, root);
}

AudioMuteJournal::Session AudioMuteJournal::prepareSession(const Session& session, const std::filesystem::path& root) {
    requireHeld(session.valid(), "session record");
    files::directory(root);
    const auto episode = root / session.id;
    if (::mkdir(episode.c_str(), 0700) != 0) throw std::system_error(errno, std::generic_category(), "mkdir");
    files::directory(episode);
    files::once(episode / "session.json", session);
    files::syncDirectory(root, files::DirectoryPrivacy::privateOnly);
    return session;
}

void AudioMuteJournal::requireNoPending(const std::optional<std::string>& excluding) {
    requireNoPending(excluding, files::root());
}

void AudioMuteJournal::requireNoPending(const std::optional<std::string>& excluding, const std::filesystem::path& root) {
    struct stat status {};
    if (::lstat(root.c_str(), &status) != 0) {
        AudioMuteJournalFailure::require(errno == ENOENT, Case::storage, "root cannot be read");
        return;
    }
    files::directory(root);
    for (const auto& name : files::names(root, files::rootNameLimit)) {
        if (name == ".lock" || name == excluding) continue;
        requireHeld(files::canonicalId(name), "foreign name under the root");
        validate(root / name, std::nullopt, std::nullopt, State::completed);
    }
}

std::vector<std::pair<AudioMuteJournal::Session, std::filesystem::path>> AudioMuteJournal::episodes(
    const Session& session, const Identity& identity, const std::filesystem::path& root) {
    files::directory(root);
    files::directory(root / session.id);
    requireHeld(readSession(root / session.id) == session, "session record");
    requireHeld(readIdentity(root / session.id) == identity, "guard identity");
    std::vector<std::pair<Session, std::filesystem::path>> found;
    for (const auto& name : files::names(root, files::rootNameLimit)) {
        if (name == ".lock") continue;
        requireHeld(files::canonicalId(name), "foreign name under the root");
        const auto episode = root / name;
        files::directory(episode);
        const auto other = readSession(episode);
        requireHeld(other.valid() && other.id == name, "session record");
        if (other.parentPID == session.parentPID && other.parentBirth == session.parentBirth &&
            readIdentity(episode) == identity) {
            found.emplace_back(other, episode);
            continue;
        }
        validate(episode, std::nullopt, std::nullopt, State::completed);
    }
    requireHeld(!found.empty(), "no episode of the guard");
    return found;
}

void AudioMuteJournal::requireActive(const Session& session, const Identity& identity) {
    requireActive(session, identity, files::root());
}

void AudioMuteJournal::requireActive(const Session& session, const Identity& identity, const std::filesystem::path& root) {
    size_t open = 0;
    for (const auto& [episodeSession, episode] : episodes(session, identity, root)) {
        files::directory(episode);
        const bool closed = listed(files::names(episode, files::episodeNameLimit), "terminal.json");
        validate(episode, episodeSession, identity, closed ? State::closed : State::active);
        if (!closed) ++open;
    }
    requireHeld(open == 1, "not exactly one open episode");
}

void AudioMuteJournal::completeEpisodes(const Session& session, const Identity& identity, const std::filesystem::path& root) {
    const auto found = episodes(session, identity, root);
    for (const auto& [episodeSession, episode] : found) {
        files::directory(episode);
        const bool completed = listed(files::names(episode, files::episodeNameLimit), "completion.json");
        validate(episode, episodeSession, identity, completed ? State::completed : State::closed);
    }
    for (const auto& [episodeSession, episode] : found) {
        files::directory(episode);
        if (listed(files::names(episode, files::episodeNameLimit), "completion.json")) continue;
        writeCompletion(episode, episodeSession, identity);
    }
}

const std::set<std::string>& AudioMuteJournal::sessionKeys() {
    static const std::set<std::string> keys{"format", "minimumReader", "id", "uid", "parentPID", "parentBirth"};
    return keys;
}

const std::set<std::string>& AudioMuteJournal::identityKeys() {
    static const std::set<std::string> keys{"pid", "birth"};
    return keys;
}

const std::set<std::string>& AudioMuteJournal::snapshotKeys() {
    static const std::set<std::string> keys{"format",   "minimumReader", "session", "guardIdentity",
                                            "sequence", "event",         "records"};
    return keys;
}

const std::set<std::string>& AudioMuteJournal::terminalKeys() {
    static const std::set<std::string> keys{"format", "minimumReader", "session", "guardIdentity", "lastFile", "lastSHA256"};
    return keys;
}

const std::set<std::string>& AudioMuteJournal::completionKeys() {
    static const std::set<std::string> keys{"format",    "minimumReader", "session", "guardIdentity",
                                            "parentPID", "parentBirth",   "status",  "terminalSHA256"};
    return keys;
}

}  // namespace vantoro
