#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include <gtest/gtest.h>

#include "native/App/audio/AudioMuteCompletion.h"
#include "native/App/audio/AudioMuteJournal.h"
#include "native/App/audio/AudioMuteJournalFiles.h"
#include "native/App/audio/AudioMuteSnapshot.h"
#include "native/App/audio/AudioMuteTerminal.h"
#include "native/App/repair/SelfRepair.h"
#include "platform/encoding/DecodingError.h"
#include "platform/encoding/Uuid.h"
#include "platform/files/FileDescriptor.h"
#include "tests/app/audio/AudioOutputTargets.h"
#include "tests/app/audio/JournalFailureOf.h"
#include "tests/spaces/KillPointRows.h"
#include "tests/support/DirectorySyncFailure.h"
#include "tests/support/VantoroTest.h"

namespace vantoro {
namespace {

namespace files = AudioMuteJournalFiles;
using Phase = AudioMuteRecord::Phase;
using State = AudioMuteJournal::EpisodeState;
using Case = AudioMuteJournalFailure::Case;

using testing::kSpeakers;
const AudioMuteRecord muted{kSpeakers, 0, Phase::muted, 1u};
const AudioMuteRecord restored{kSpeakers, 0, Phase::restored, 0u};
const AudioMuteIdentity guardIdentity{4242, 1'700'000'000'000'000};

std::vector<std::vector<AudioMuteRecord>> muteAndRestore() {
    return {{{kSpeakers, 0, Phase::observed, 0u}},
            {{kSpeakers, 0, Phase::muteArmed, 0u}},
            {muted},
            {{kSpeakers, 0, Phase::restoreArmed, 1u}},
            {restored}};
}

void put(const std::filesystem::path& file, const std::string& bytes, mode_t mode = 0600) {
    const platform::FileDescriptor descriptor(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode));
    ASSERT_TRUE(descriptor.isOpen()) << file;
    ASSERT_EQ(::write(descriptor.get(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::fchmod(descriptor.get(), mode);
}

class AudioMuteJournalTest : public testing::VantoroTest {
protected:
    std::filesystem::path root() const { return files::root(); }

    // A session whose parent is this test's own parent, as a guard's would be.
    AudioMuteSession childSession() const {
        return {1, 92, platform::Uuid::random().string(), ::getuid(), ::getppid(), *files::birth(::getppid())};
    }
    // A session of this process, as the application prepares it.
    AudioMuteSession ownSession() const {
        return {1, 92, platform::Uuid::random().string(), ::getuid(), ::getpid(), *files::birth(::getpid())};
    }

    void makeRoot() const {
        std::filesystem::create_directories(root().parent_path());
        ::mkdir(root().c_str(), 0700);
    }

    // An episode written file by file: snapshots of `history` (the last one
    // closing when the state is not active), then the records `state` needs.
    std::filesystem::path episode(const std::vector<std::vector<AudioMuteRecord>>& history, State state,
                                  const AudioMuteSession& session,
                                  const AudioMuteIdentity& guardIdentity = vantoro::guardIdentity) const {
        makeRoot();
        const auto path = root() / session.id;
        ::mkdir(path.c_str(), 0700);
        put(path / "session.json", files::encode(session));
        put(path / "guard.json", files::encode(guardIdentity));
        std::string last;
        for (size_t index = 0; index < history.size(); ++index) {
            const bool closing = state != State::active && index + 1 == history.size();
            const AudioMuteSnapshot snapshot{1,
                                             92,
                                             session.id,
                                             guardIdentity,
                                             static_cast<int64_t>(index + 1),
                                             closing ? AudioMuteJournal::closingEvent : "step",
                                             history[index]};
            const std::string name = files::snapshotName(static_cast<int64_t>(index + 1));
            last = files::encode(snapshot);
            put(path / name, last);
            if (closing) {
                put(path / "terminal.json",
                    files::encode(AudioMuteTerminal{1, 92, session.id, guardIdentity, name, files::hash(last)}));
            }
        }
        if (state == State::completed) {
            const auto terminal = files::read(path / "terminal.json", 4096);
            put(path / "completion.json", files::encode(AudioMuteCompletion{1, 92, session.id, guardIdentity, session.parentPID,
                                                                            session.parentBirth, 0, files::hash(terminal)}));
        }
        return path;
    }
};

TEST_F(AudioMuteJournalTest, TheGuardsWriterTakesAnEpisodeOnceAndClosesItOnlyWhenSettled) {
    makeRoot();
    const auto session = AudioMuteJournal::prepareSession(childSession(), root());
    std::string lower = session.id;
    for (auto& character : lower) character = static_cast<char>(std::tolower(character));
    EXPECT_EQ(testing::journalFailureOf([&] { AudioMuteJournal refused(lower); }), Case::held);
    AudioMuteJournal journal(session.id);
    EXPECT_EQ(testing::journalFailureOf([&] { AudioMuteJournal again(session.id); }), Case::held) << "already taken";
    const auto history = muteAndRestore();
    for (size_t index = 0; index < 3; ++index) journal.append("step", history[index]);
    AudioMuteJournal::validate(journal.path(), session, journal.identity(), State::active);
    AudioMuteJournal::requireActive(session, journal.identity(), root());

    EXPECT_EQ(testing::journalFailureOf([&] { journal.append(std::string(65, 'e'), {muted}); }), Case::held);
    EXPECT_EQ(testing::journalFailureOf([&] { journal.append("step", std::vector<AudioMuteRecord>(17, muted)); }), Case::held);
    EXPECT_EQ(testing::journalFailureOf([&] { journal.finish({muted}); }), Case::held) << "a muted record is not settled";
    EXPECT_EQ(testing::journalFailureOf([&] { (void)journal.nextEpisode(root()); }), Case::held) << "not closed yet";
    EXPECT_EQ(journal.sequence(), 3);

    journal.append("step", {{kSpeakers, 0, Phase::restoreArmed, 1u}});
    journal.append("step", {restored});
    journal.finish({restored});
    EXPECT_TRUE(journal.terminalConfirmed());
    EXPECT_EQ(testing::journalFailureOf([&] { journal.finish({restored}); }), Case::held);
    AudioMuteJournal::validate(journal.path(), session, journal.identity(), State::closed);

    const auto next = journal.nextEpisode(root());
    EXPECT_EQ(next.sequence(), 0);
    EXPECT_EQ(files::names(next.path(), 132), (std::vector<std::string>{"guard.json", "session.json"}));
}

TEST_F(AudioMuteJournalTest, AnEpisodeHoldsAtMost128Snapshots) {
    makeRoot();
    const auto session = AudioMuteJournal::prepareSession(childSession(), root());
    AudioMuteJournal journal(session.id);
    for (int index = 0; index < 128; ++index) journal.append("step", {});
    EXPECT_EQ(journal.sequence(), 128);
    EXPECT_TRUE(std::filesystem::exists(journal.path() / "128.json"));
    EXPECT_EQ(testing::journalFailureOf([&] { journal.append("step", {}); }), Case::held);
    EXPECT_EQ(testing::journalFailureOf([&] { journal.finish({}); }), Case::held);
}

TEST_F(AudioMuteJournalTest, ValidateAcceptsEachStateOnlyWithExactlyItsFiles) {
    const auto session = childSession();
    const auto closed = episode(muteAndRestore(), State::closed, session);
    EXPECT_EQ(AudioMuteJournal::validate(closed, session, guardIdentity, State::closed).terminalDigest,
              files::hash(files::read(closed / "terminal.json", 4096)));
    EXPECT_EQ(testing::journalFailureOf([&] { AudioMuteJournal::validate(closed, std::nullopt, std::nullopt, State::active); }), Case::held);
    EXPECT_EQ(testing::journalFailureOf([&] { AudioMuteJournal::validate(closed, std::nullopt, std::nullopt, State::completed); }), Case::held);
    EXPECT_EQ(testing::journalFailureOf([&] {
                  AudioMuteJournal::validate(closed, std::nullopt, AudioMuteIdentity{7, 7}, State::closed);
              }),
              Case::held);

    const auto active =
        episode({{{kSpeakers, 0, Phase::observed, 0u}}, {{kSpeakers, 0, Phase::muteArmed, 0u}}}, State::active, childSession());
    EXPECT_EQ(testing::journalFailureOf([&] { AudioMuteJournal::validate(active, std::nullopt, std::nullopt, State::active); }), Case::held)
        << "the last snapshot is not all muted";
    const auto empty = episode({{}}, State::active, childSession());
    EXPECT_EQ(testing::journalFailureOf([&] { AudioMuteJournal::validate(empty, std::nullopt, std::nullopt, State::active); }), Case::held);
}

TEST_F(AudioMuteJournalTest, ValidateRefusesBytesThatAreNotCanonicalOrNotPrivate) {
    const auto session = childSession();
    const auto path = episode(muteAndRestore(), State::closed, session);
    const std::string canonical = files::encode(session);
    auto spaced = canonical;
    spaced.insert(canonical.find(':') + 1, " ");
    auto reordered = nlohmann::ordered_json::parse(canonical);
    reordered.erase("format");
    reordered["format"] = 1;
    auto extra = nlohmann::json::parse(canonical);
    extra["note"] = "x";
    const std::string variants[] = {spaced, canonical + "\n", reordered.dump(), files::encode(extra)};
    for (const auto& bytes : variants) {
        ::unlink((path / "session.json").c_str());
        put(path / "session.json", bytes);
        EXPECT_EQ(testing::journalFailureOf([&] { AudioMuteJournal::validate(path, std::nullopt, std::nullopt, State::closed); }), Case::storage)
            << bytes;
    }
    ::unlink((path / "session.json").c_str());
    put(path / "session.json", canonical, 0640);
    EXPECT_EQ(testing::journalFailureOf([&] { AudioMuteJournal::validate(path, std::nullopt, std::nullopt, State::closed); }), Case::storage);
    ::chmod((path / "session.json").c_str(), 0600);
    ASSERT_EQ(::link((path / "session.json").c_str(), (home() / "second-link").c_str()), 0);
    EXPECT_EQ(testing::journalFailureOf([&] { AudioMuteJournal::validate(path, std::nullopt, std::nullopt, State::closed); }), Case::storage);
    ::unlink((home() / "second-link").c_str());

    ::unlink((path / "guard.json").c_str());
    put(path / "guard.json", std::string(4097, ' '));
    EXPECT_EQ(testing::journalFailureOf([&] { AudioMuteJournal::validate(path, std::nullopt, std::nullopt, State::closed); }), Case::storage);
    EXPECT_EQ(files::read(path / "001.json", 65'536).size(), std::filesystem::file_size(path / "001.json"));
    // A pipe planted in place of a record is refused at once instead of blocking the reader.
    ::unlink((path / "guard.json").c_str());
    ASSERT_EQ(::mkfifo((path / "guard.json").c_str(), 0600), 0);
    EXPECT_EQ(testing::journalFailureOf([&] { AudioMuteJournal::validate(path, std::nullopt, std::nullopt, State::closed); }),
              Case::storage);
    put(home() / "big", std::string(65'537, ' '));
    EXPECT_EQ(testing::journalFailureOf([&] { files::read(home() / "big", 65'536); }), Case::storage);
}

// A number is converted only once it is known to fit its field: one that
// does not is a decoding error, passed on as such, never `held` or `storage`.
TEST_F(AudioMuteJournalTest, NumbersThatDoNotFitTheirFieldsAreDecodingErrors) {
    const std::string guards[] = {R"({"birth":1,"pid":1e10})", R"({"birth":1,"pid":4294967296})", R"({"birth":1,"pid":2.5})",
                                  R"({"birth":1e300,"pid":2})", R"({"birth":-5.0,"pid":2})"};
    for (const auto& bytes : guards) {
        EXPECT_THROW(files::decode<AudioMuteIdentity>(bytes, AudioMuteJournal::identityKeys()), platform::DecodingError) << bytes;
    }
    const auto snapshotWithTarget = [](const std::string& id) {
        return R"({"event":"step","format":1,"guardIdentity":{"birth":1,"pid":2},"minimumReader":92,)"
               R"("records":[{"original":0,"phase":"muted","target":{"id":)" +
               id + R"(,"uid":"A"}}],"sequence":1,"session":"S"})";
    };
    for (const std::string id : {"-1e10", "1e10", "-1", "4294967296"}) {
        EXPECT_THROW(files::decode<AudioMuteSnapshot>(snapshotWithTarget(id), AudioMuteJournal::snapshotKeys()),
                     platform::DecodingError)
            << id;
    }
    EXPECT_EQ(
        files::decode<AudioMuteSnapshot>(snapshotWithTarget("62"), AudioMuteJournal::snapshotKeys()).records.at(0).target.id,
        62u);
    auto session = nlohmann::json::parse(files::encode(childSession()));
    session["uid"] = -5.0;
    EXPECT_THROW(files::decode<AudioMuteSession>(files::encode(session), AudioMuteJournal::sessionKeys()),
                 platform::DecodingError);

    // Validation passes the error on from the episode's own guard record.
    const auto path = episode({{muted}}, State::active, childSession());
    ::unlink((path / "guard.json").c_str());
    put(path / "guard.json", R"({"birth":1,"pid":1e10})");
    EXPECT_THROW(AudioMuteJournal::validate(path, std::nullopt, std::nullopt, State::active), platform::DecodingError);
}

TEST_F(AudioMuteJournalTest, ValidateRefusesGapsForeignFilesAndBrokenLinks) {
    const auto tamper = [&](const std::function<void(const std::filesystem::path&)>& change) {
        const auto path = episode(muteAndRestore(), State::closed, childSession());
        change(path);
        return testing::journalFailureOf([&] { AudioMuteJournal::validate(path, std::nullopt, std::nullopt, State::closed); });
    };
    EXPECT_EQ(tamper([](const std::filesystem::path& path) { put(path / "notes.txt", "x"); }), Case::held);
    EXPECT_EQ(tamper([](const std::filesystem::path& path) {
                  for (int index = 0; index < 130; ++index) put(path / ("x" + std::to_string(index)), "x");
              }),
              Case::held);
    EXPECT_EQ(tamper([](const std::filesystem::path& path) { std::filesystem::rename(path / "002.json", path / "000.json"); }),
              Case::held);
    EXPECT_EQ(tamper([](const std::filesystem::path& path) { std::filesystem::remove(path / "002.json"); }), Case::held);
    EXPECT_EQ(tamper([](const std::filesystem::path& path) { std::filesystem::remove(path / "terminal.json"); }), Case::held);
    EXPECT_EQ(tamper([](const std::filesystem::path& path) {
                  auto terminal = nlohmann::json::parse(files::read(path / "terminal.json", 4096));
                  auto upper = terminal["lastSHA256"].get<std::string>();
                  for (auto& character : upper) character = static_cast<char>(std::toupper(character));
                  terminal["lastSHA256"] = upper;
                  std::filesystem::remove(path / "terminal.json");
                  put(path / "terminal.json", files::encode(terminal));
              }),
              Case::held);

    const auto session = childSession();
    const auto swapped = episode(muteAndRestore(), State::closed, session);
    std::filesystem::rename(swapped / "001.json", home() / "first");
    std::filesystem::rename(swapped / "002.json", swapped / "001.json");
    std::filesystem::rename(home() / "first", swapped / "002.json");
    EXPECT_EQ(testing::journalFailureOf([&] { AudioMuteJournal::validate(swapped, std::nullopt, std::nullopt, State::closed); }), Case::held)
        << "a sequence that does not match its file";

    auto history = muteAndRestore();
    history.push_back({restored});
    const auto early = episode(history, State::closed, childSession());
    put(early / "005.json", files::encode(AudioMuteSnapshot{
                                1, 92, early.filename().string(), guardIdentity, 5, AudioMuteJournal::closingEvent, {restored}}));
    EXPECT_EQ(testing::journalFailureOf([&] { AudioMuteJournal::validate(early, std::nullopt, std::nullopt, State::closed); }), Case::held)
        << "a closing snapshot before the last";

    const auto completedSession = childSession();
    const auto completed = episode(muteAndRestore(), State::completed, completedSession);
    AudioMuteJournal::validate(completed, completedSession, guardIdentity, State::completed);
    auto completion = nlohmann::json::parse(files::read(completed / "completion.json", 4096));
    completion["status"] = 1;
    std::filesystem::remove(completed / "completion.json");
    put(completed / "completion.json", files::encode(completion));
    EXPECT_EQ(testing::journalFailureOf([&] { AudioMuteJournal::validate(completed, std::nullopt, std::nullopt, State::completed); }),
              Case::held);
}

TEST_F(AudioMuteJournalTest, PrepareCreatesAPrivateRootAndRefusesWhileAnythingIsPending) {
    const auto session = AudioMuteJournal::prepare();
    struct stat status {};
    ASSERT_EQ(::stat(root().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    EXPECT_EQ(session.parentPID, ::getpid());
    EXPECT_EQ(files::names(root() / session.id, 132), std::vector<std::string>{"session.json"});
    EXPECT_EQ(testing::journalFailureOf([] { AudioMuteJournal::prepare(); }), Case::held) << "the first session is pending";

    std::filesystem::remove_all(root() / session.id);
    const auto closedSession = ownSession();
    episode(muteAndRestore(), State::closed, closedSession);
    EXPECT_EQ(testing::journalFailureOf([] { AudioMuteJournal::requireNoPending(std::nullopt); }), Case::held);
    AudioMuteJournal::completeEpisodes(closedSession, guardIdentity, root());
    AudioMuteJournal::completeEpisodes(closedSession, guardIdentity, root());
    AudioMuteJournal::requireNoPending(std::nullopt);

    const platform::FileDescriptor lock(::open((root() / ".lock").c_str(), O_RDWR));
    ASSERT_EQ(::flock(lock.get(), LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(testing::journalFailureOf([] { AudioMuteJournal::prepare(); }), Case::held) << "the lock is busy";
    ::flock(lock.get(), LOCK_UN);

    ::chmod(root().c_str(), 0755);
    EXPECT_EQ(testing::journalFailureOf([] { AudioMuteJournal::prepare(); }), Case::storage);
}

// The names prepare makes (the root in Application Support, the episode in
// the root) are made durable by syncing their directories; a sync that fails
// refuses the session as `storage`.
TEST_F(AudioMuteJournalTest, PrepareRefusesTheSessionWhenADirectoryCannotBeSynced) {
    for (const auto& directory : {root().parent_path(), root()}) {
        SCOPED_TRACE(directory);
        std::filesystem::remove_all(root());
        testing::DirectorySyncFailure failing(directory);
        EXPECT_EQ(testing::journalFailureOf([] { AudioMuteJournal::prepare(); }), Case::storage);
        EXPECT_EQ(failing.failures(), 1u) << "the directory was synced once";
    }
}

TEST_F(AudioMuteJournalTest, AnotherGuardsClosedEpisodeMustBeCompletedFirst) {
    const auto session = ownSession();
    episode(muteAndRestore(), State::closed, session);
    auto sibling = session;
    sibling.id = platform::Uuid::random().string();
    const auto other = episode(muteAndRestore(), State::closed, sibling, AudioMuteIdentity{4343, 1});
    EXPECT_EQ(testing::journalFailureOf([&] { AudioMuteJournal::episodes(session, guardIdentity, root()); }), Case::held);
    std::filesystem::remove_all(other);
    episode(muteAndRestore(), State::completed, sibling, AudioMuteIdentity{4343, 1});
    EXPECT_EQ(AudioMuteJournal::episodes(session, guardIdentity, root()).size(), 1u);
}

// What the admission checks and the self-repair make of the journal now.
std::string admissions(const std::filesystem::path& episode) {
    const auto outcome = [](const std::function<void()>& check) {
        try {
            check();
        } catch (const AudioMuteJournalFailure& failure) {
            return failure.value() == Case::held ? "held" : "storage";
        }
        return "passes";
    };
    const bool stuck = !SelfRepair::stuckAudioSessions(files::root().parent_path()).empty();
    return std::string("pending: ") + outcome([] { AudioMuteJournal::requireNoPending(std::nullopt); }) +
           " completed: " + outcome([&] { AudioMuteJournal::validate(episode, std::nullopt, std::nullopt, State::completed); }) +
           " stuck: " + (stuck ? "yes" : "no");
}

// The application's completion of a closed episode, killed at every call of
// its write: absent or whole, so the episode is pending and stuck as before
// or completed as after, never refused for good.
TEST_F(AudioMuteJournalTest, AKilledCompletionLeavesTheEpisodeClosedOrCompleted) {
    AudioMuteSession session;
    testing::killAtEveryCall({
        "completion.json",
        [&] {
            std::filesystem::remove_all(root());
            session = ownSession();
            episode(muteAndRestore(), State::closed, session);
        },
        [&] { AudioMuteJournal::completeEpisodes(session, guardIdentity, root()); },
        [&] { return root() / session.id; },
        [&] { return admissions(root() / session.id); },
        {},
    });
}

// The guard's snapshot, killed at every call of its write: the episode holds
// the snapshots before it, or the new one whole.
TEST_F(AudioMuteJournalTest, AKilledSnapshotLeavesTheEpisodeBeforeOrAfterIt) {
    std::optional<AudioMuteJournal> journal;
    // The episode passes the strict reader as it stands; its files.
    const auto validated = [&] {
        AudioMuteJournal::validate(journal->path(), std::nullopt, std::nullopt, State::active);
        std::string seen;
        for (const auto& name : files::names(journal->path(), files::episodeNameLimit)) seen += name + " ";
        return seen;
    };
    testing::killAtEveryCall({
        "a snapshot",
        [&] {
            journal.reset();
            std::filesystem::remove_all(root());
            makeRoot();
            const auto session = AudioMuteJournal::prepareSession(childSession(), root());
            journal.emplace(session.id);
            const auto history = muteAndRestore();
            for (size_t index = 0; index < 3; ++index) journal->append("step", history[index]);
        },
        [&] {
            // An open episode passes only with every device muted, so both
            // snapshots show it muted; the killed one is told apart by its name.
            journal->append("step", {muted});
        },
        [&] { return journal->path(); },
        [&] { return validated() + admissions(journal->path()); },
        {},
    });
}

}  // namespace
}  // namespace vantoro
