#include "native/App/audio/AudioMuteJournal.h"

#include <unistd.h>

#include <algorithm>

#include "native/App/audio/AudioMuteHistory.h"
#include "native/App/audio/AudioMuteJournalFiles.h"
#include "native/App/audio/AudioMuteJournalHeld.h"
#include "native/App/audio/AudioMuteSnapshot.h"
#include "native/App/audio/AudioMuteTerminal.h"
#include "platform/encoding/Uuid.h"

namespace vantoro {
namespace {

namespace files = AudioMuteJournalFiles;

// This process's parent, when it is still the process born at `birth`.
bool parentIs(const AudioMuteSession& session) {
    const auto parentBirth = files::birth(::getppid());
    return session.parentPID == ::getppid() && parentBirth && *parentBirth == session.parentBirth;
}

}  // namespace

AudioMuteJournal::AudioMuteJournal(Session session, Identity identity, std::filesystem::path path)
    : session_(std::move(session)), identity_(identity), path_(std::move(path)) {}

AudioMuteJournal::AudioMuteJournal(const std::string& childSessionID) {
    requireHeld(files::canonicalId(childSessionID), "session id");
    const auto birth = files::birth(::getpid());
    requireHeld(birth.has_value(), "own birth cannot be read");
    const auto root = files::root();
    const auto episode = root / childSessionID;
    files::directory(root);
    files::directory(episode);
    const auto session = files::decode<Session>(files::read(episode / "session.json", files::recordReadLimit), sessionKeys());
    requireHeld(session.valid() && session.id == childSessionID && parentIs(session), "session of another parent");
    files::directory(episode);
    requireHeld(files::names(episode, files::episodeNameLimit) == std::vector<std::string>{"session.json"},
                "episode already taken");
    requireNoPending(childSessionID, root);
    session_ = session;
    identity_ = {::getpid(), *birth};
    path_ = episode;
    files::once(episode / "guard.json", identity_);
}

void AudioMuteJournal::append(const std::string& event, const std::vector<AudioMuteRecord>& records) {
    requireHeld(!poisoned_ && !finished_ && sequence_ < maximumSnapshots && records.size() <= AudioMuteHistory::maximumRecords &&
                    event.size() <= maximumEventBytes,
                "snapshot refused");
    const int64_t next = sequence_ + 1;
    const std::string name = files::snapshotName(next);
    const AudioMuteSnapshot snapshot{1, 92, session_.id, identity_, next, event, records};
    try {
        files::once(path_ / name, snapshot);
        lastFile_ = name;
        lastSHA_ = files::hash(files::read(path_ / name, files::snapshotReadLimit));
    } catch (...) {
        poisoned_ = true;
        throw;
    }
    sequence_ = next;
}

void AudioMuteJournal::finish(const std::vector<AudioMuteRecord>& records) {
    requireHeld(!finished_ && std::ranges::all_of(records, &AudioMuteRecord::settledCleanly), "episode cannot close");
    append(closingEvent, records);
    finished_ = true;
    files::once(path_ / "terminal.json", AudioMuteTerminal{1, 92, session_.id, identity_, lastFile_, lastSHA_});
    validate(path_, session_, identity_, EpisodeState::closed);
    terminalConfirmed_ = true;
}

AudioMuteJournal AudioMuteJournal::nextEpisode() const { return nextEpisode(files::root()); }

AudioMuteJournal AudioMuteJournal::nextEpisode(const std::filesystem::path& root) const {
    const auto ownBirth = files::birth(::getpid());
    const auto parentBirth = files::birth(::getppid());
    requireHeld(terminalConfirmed_ && !poisoned_ && identity_.pid == ::getpid() && ownBirth && *ownBirth == identity_.birth &&
                    session_.parentPID == ::getppid() && parentBirth && *parentBirth == session_.parentBirth,
                "no next episode");
    validate(path_, session_, identity_, EpisodeState::closed);
    const Session next{1, 92, platform::Uuid::random().string(), session_.uid, session_.parentPID, *parentBirth};
    prepareSession(next, root);
    files::once(root / next.id / "guard.json", identity_);
    return AudioMuteJournal(next, identity_, root / next.id);
}

}  // namespace vantoro
