// One journal commit against the bare cost of the same file replacement, and
// against a commit that makes only the steps the journal's write discipline
// requires.
//
// All write the same bytes to an exclusive new file, sync it, rename it over
// the target and sync the directory. The required-steps commit adds only
// what every commit must do first: the retirement-receipt checks, the per-run
// writer lock, the secure read and byte comparison of the file on disk, and
// encoding the ledger; its temporary file sits in the run directory. The
// journal's commit adds staging its file outside the run (a name of its
// writer's own in the staging folder, and a sync of that folder too). Its
// ratio to the required steps is what the journal costs beyond them, its
// ratio to the bare write its whole overhead.
//
// The staged write is a commit's file work alone: the same bytes through a
// staging folder (written and synced there, moved in, the staging folder
// synced, then the run directory), in plain system calls, with none of the
// steps every commit must make first (those of the required-steps commit). The
// journal's ratio to it is the goal (at most 1.1x); its ratio to the bare
// write shows what the staging costs on top.
//
// The read-back is a fixed step of every commit (the file must still hold the
// bytes last written, read through the journal's secure reader), so another
// contender does the bare write after that same read.
//
// The ledger is a long run's: every intent but the last is a confirmed move
// with its before and after snapshots, the last is a move in flight. Each
// commit is one real journal operation on that last move (its compatibility
// lease recorded, then cleared), so a commit changes one intent of many.
//
// They run in interleaved rounds at 1, 16, 64 and 256 intents, on the disk
// and on a RAM-backed directory, where a sync costs next to nothing and the
// CPU cost shows. Two encodings are timed alongside: the commit's (the
// ledger with one intent changed, the others' bytes kept from the last
// encoding) and the whole ledger's encoded afresh.
//
// Usage: JournalBench [rounds | smoke] [disk directory] [RAM directory]
//        (default 15 rounds, $TMPDIR or /tmp, /dev/shm)

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/support/InterleavedRounds.h"
#include "bench/support/RunArguments.h"
#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/ledger/EncodedLedger.h"
#include "native/SpacesRuntime/retirements/RunRetirementReceipts.h"
#include "native/SpacesRuntime/storage/RunWriterLock.h"
#include "platform/files/DurableFile.h"

using vantoro::bench::InterleavedRounds;
using vantoro::bench::RatioOf;

namespace {

// The ledger sizes compared, and the commits of one run.
struct Workload {
    std::vector<int> intentCounts;
    int commitsPerRun;
};

const Workload kMeasuredWork{{1, 16, 64, 256}, 16};
const Workload kSmokeWork{{1, 8}, 2};

// A private directory under `parent`, removed when the measurement ends.
struct ScratchDirectory {
    std::filesystem::path path;
    explicit ScratchDirectory(const std::filesystem::path& parent) {
        std::string pattern = (parent / "vantoro-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed under " + parent.string());
        path = pattern;
    }
    ~ScratchDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

const char* storageKind(const std::filesystem::path& directory) {
    struct statfs info {};
    if (::statfs(directory.c_str(), &info) != 0) return "unknown storage";
    return info.f_type == TMPFS_MAGIC || info.f_type == RAMFS_MAGIC ? "RAM-backed" : "disk";
}

// A snapshot of 8 Spaces and 32 windows, window `moved` on Space `on`.
vantoro::Snapshot snapshotWith(uint32_t moved, uint64_t on) {
    vantoro::Snapshot snapshot;
    for (uint64_t id = 1; id <= 8; ++id) snapshot.spaces.push_back(vantoro::Space{id, 1, true});
    for (uint32_t id = 1; id <= 32; ++id) {
        snapshot.membership[vantoro::Window{id, 700, 1'700'000'000'000'000ULL}] = {id == moved ? on : 1 + id % 8};
    }
    return snapshot;
}

// A move of window `window` from its Space to the next one.
vantoro::Intent moveIntent(uint32_t window) {
    const uint64_t from = 1 + window % 8;
    const uint64_t to = 1 + (window + 1) % 8;
    vantoro::Intent intent;
    intent.id = vantoro::platform::Uuid::random();
    intent.command = vantoro::Command::move(vantoro::Window{window, 700, 1'700'000'000'000'000ULL}, from, to);
    intent.before = snapshotWith(window, from);
    intent.authority = vantoro::Authority{1, 1, true};
    return intent;
}

// `count` intents: confirmed moves, then one move whose effect is unknown.
vantoro::Ledger ledgerOf(int count) {
    vantoro::Ledger ledger;
    ledger.run = vantoro::platform::Uuid::random();
    for (int index = 0; index < count; ++index) {
        vantoro::Intent intent = moveIntent(1 + index % 32);
        const bool last = index == count - 1;
        intent.phase = last ? vantoro::IntentPhase::effectUnknown : vantoro::IntentPhase::confirmed;
        if (!last) intent.after = snapshotWith(intent.command.window.id, intent.command.to);
        ledger.intents.push_back(intent);
    }
    return ledger;
}

void check(bool ok, const char* step) {
    if (!ok) throw std::runtime_error(std::string(step) + " failed");
}

// The floors' steps, in plain system calls: `bytes` written to a new file
// at `temporary`, synced, and moved over the journal in `directory`.
void moveSyncedFileOverJournal(const std::filesystem::path& temporary, const std::filesystem::path& directory,
                               const std::string& bytes) {
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    check(fd >= 0, "create");
    check(::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()), "write");
    check(::fsync(fd) == 0, "file sync");
    ::close(fd);
    check(::rename(temporary.c_str(), (directory / vantoro::DurableJournal::kFileName).c_str()) == 0, "rename");
}

void syncFolder(const std::filesystem::path& folder) {
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    check(dir >= 0 && ::fsync(dir) == 0, "directory sync");
    ::close(dir);
}

// The floor: the same bytes through the same four durable steps, nothing else.
void bareReplace(const std::filesystem::path& directory, const std::string& bytes) {
    moveSyncedFileOverJournal(directory / ".bare-temporary", directory, bytes);
    syncFolder(directory);
}

// The floor through a staging folder, as every commit must publish: an
// exclusive new file in `staging` written and synced, moved over the journal
// in `directory`, then `staging` synced and then `directory` (a power loss
// between the two leaves the file before the move, never under both names).
// Plain system calls, none of the durable file's code, so a slowdown in that
// shared code cannot cancel out of the journal's ratio to it.
void stagedReplace(const std::filesystem::path& staging, const std::filesystem::path& directory, const std::string& bytes) {
    moveSyncedFileOverJournal(staging / ".staged-temporary", directory, bytes);
    syncFolder(staging);
    syncFolder(directory);
}

// The floor with the read-back a commit makes first: the file read through
// the journal's own secure reader and compared with the bytes last written.
void readBackThenReplace(const std::filesystem::path& directory, const std::string& bytes) {
    const auto stored = vantoro::DurableJournal::readSecure(directory / vantoro::DurableJournal::kFileName);
    check(stored == bytes, "read-back");
    bareReplace(directory, bytes);
}

// A run directory in a run root under `home`, as in Application Support.
std::filesystem::path makeRunDirectory(const std::filesystem::path& home) {
    const auto directory = home / "runs" / "run";
    std::filesystem::create_directories(directory);
    std::filesystem::permissions(home / "runs", std::filesystem::perms::owner_all);
    std::filesystem::permissions(directory, std::filesystem::perms::owner_all);
    return directory;
}

// The commit with the journal's required steps and nothing more: the
// retirement receipts, the run's writer lock, the read-back compared with the
// bytes last written, the encoding (with the other intents' bytes kept, as the
// journal keeps them), then an exclusive temporary in the run directory,
// written, synced, renamed over the journal and the directory synced. It
// changes the same intent the same way as the journal's commit, so both
// write the same bytes.
//
// Its ledger grows through the journal's history, a commit at each step
// (each intent prepared, its effect unknown, then its last change), so that
// both hold the intents' kept bytes in memory laid out by the same history:
// a ledger copied whole sits in fresh memory, and that alone made its commits
// about 5% cheaper at 256 intents.
class RequiredStepsCommit {
public:
    RequiredStepsCommit(const std::filesystem::path& directory, const vantoro::Ledger& history, const std::string& bytes)
        : directory_(directory) {
        vantoro::Ledger start = history;
        start.intents.clear();
        ledger_ = vantoro::EncodedLedger(start);
        persisted_ = start.encode();
        vantoro::platform::DurableFile::replace(directory_, vantoro::DurableJournal::kFileName, ".intent-first", *persisted_);
        for (const vantoro::Intent& intent : history.intents) {
            vantoro::Intent prepared = intent;
            prepared.phase = vantoro::IntentPhase::prepared;
            prepared.after.reset();
            prepared.compatLease.reset();
            ledger_.appendIntent(prepared);
            write();
            commit(intent.id, [](vantoro::Intent& changed) { changed.phase = vantoro::IntentPhase::effectUnknown; });
            commit(intent.id, [&](vantoro::Intent& changed) { changed = intent; });
        }
        check(persisted_ == bytes, "required steps' encoding");
    }

    void commit(const vantoro::platform::Uuid& intent, const std::function<void(vantoro::Intent&)>& change) {
        check(ledger_.changeIntent(intent, change) == vantoro::EncodedLedger::RecordChange::made, "change");
        write();
    }

private:
    void write() {
        check(!retirement_.retired(directory_, persisted_), "retirement receipts");
        const vantoro::RunWriterLock lock(directory_);
        check(vantoro::DurableJournal::readSecure(directory_ / vantoro::DurableJournal::kFileName) == persisted_, "read-back");
        std::string bytes = ledger_.encode();
        check(bytes.size() <= vantoro::DurableJournal::kSizeLimit, "bound");
        vantoro::platform::DurableFile::replace(directory_, vantoro::DurableJournal::kFileName,
                                                ".intent-" + vantoro::platform::Uuid::random().string(), bytes);
        persisted_ = std::move(bytes);
    }

    std::filesystem::path directory_;
    vantoro::EncodedLedger ledger_;
    std::optional<std::string> persisted_;
    vantoro::RunRetirementCheck retirement_ = vantoro::RunRetirementReceipts::check();
};

void compare(const std::filesystem::path& parent, int intents, int commitsPerRun, const vantoro::bench::RunArguments& run) {
    const ScratchDirectory journalHome(parent), requiredHome(parent), bareHome(parent), readBackHome(parent), stagedHome(parent);
    const vantoro::Ledger ledger = ledgerOf(intents);
    // The commit stages its file beside the run root, inside the scratch directory.
    const auto runDirectory = makeRunDirectory(journalHome.path);
    // The run as a long capture leaves it, built through the journal's own
    // operations: every move proven but the last, whose effect is unknown.
    vantoro::DurableJournal journal(runDirectory, vantoro::JournalOpening::createIfMissing,
                                    vantoro::RunRetirementReceipts::check());
    for (const vantoro::Intent& intent : ledger.intents) {
        const auto id = journal.prepare(intent.command, intent.before, intent.authority);
        journal.markUnknown(id);
        if (intent.after) journal.reconcile(id, *intent.after, intent.authority);
    }
    // One operation on the move in flight per commit: its lease, then its clearing.
    const vantoro::Intent moving = journal.intents().back();
    const vantoro::CompatLease lease{moving.command.to, 1};
    bool leased = false;
    const auto commit = [&] {
        if (leased) {
            journal.clearCompatLease(moving.id, lease, 0);
        } else {
            journal.recordCompatLease(moving.id, lease);
        }
        leased = !leased;
    };
    commit();
    const std::string bytes = *journal.persisted();
    bareReplace(readBackHome.path, bytes);
    // Laid out as the journal's: the staging folder beside the run root.
    const auto stagedRun = makeRunDirectory(stagedHome.path);
    const auto staging = stagedHome.path / "staging";
    std::filesystem::create_directory(staging);
    const vantoro::Ledger stored = journal.ledger();
    vantoro::EncodedLedger kept(stored);
    check(kept.encode() == bytes, "encoding with kept bytes");
    const auto toggleLease = [&](vantoro::Intent& intent) {
        intent.compatLease = intent.compatLease ? std::nullopt : std::optional(lease);
    };
    const auto encodeOneChange = [&] {
        check(kept.changeIntent(moving.id, toggleLease) == vantoro::EncodedLedger::RecordChange::made, "change");
        check(!kept.encode().empty(), "encode");
    };
    RequiredStepsCommit required(makeRunDirectory(requiredHome.path), stored, bytes);
    std::printf("\n== %d intents (%zu bytes), %s directory %s, %d commits per run, %s ==\n", intents, bytes.size(),
                storageKind(parent), parent.c_str(), commitsPerRun, run.roundsText().c_str());
    const auto repeat = [commitsPerRun](auto&& work) {
        return vantoro::bench::measure([&] {
            for (int n = 0; n < commitsPerRun; ++n) work();
        });
    };
    const auto measured = InterleavedRounds::run(
        {{"journal commit", [&] { return repeat(commit); }},
         {"commit of the required steps", [&] { return repeat([&] { required.commit(moving.id, toggleLease); }); }},
         {"staged write of the same bytes", [&] { return repeat([&] { stagedReplace(staging, stagedRun, bytes); }); }},
         {"bare write of the same bytes", [&] { return repeat([&] { bareReplace(bareHome.path, bytes); }); }},
         {"bare write after the read-back", [&] { return repeat([&] { readBackThenReplace(readBackHome.path, bytes); }); }},
         {"commit's encoding, one intent changed", [&] { return repeat(encodeOneChange); }},
         {"whole ledger encoded afresh", [&] { return repeat([&] { check(!stored.encode().empty(), "encode"); }); }}},
        run.rounds());
    measured.printTable(commitsPerRun, "commit");
    const double staged = measured.printRatio("journal commit", "staged write of the same bytes", RatioOf::time);
    measured.printRatio("journal commit", "bare write of the same bytes", RatioOf::time);
    measured.printRatio("journal commit", "commit of the required steps", RatioOf::time);
    measured.printRatio("journal commit", "bare write after the read-back", RatioOf::time);
    std::printf("  the journal commit at %.3fx the staged write (goal at most 1.1x)\n", staged);
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each line as it is measured
    const auto run = vantoro::bench::RunArguments::parse(argc, argv, 15);
    const Workload work = run.workload(kMeasuredWork, kSmokeWork);
    const std::filesystem::path disk = argc > 2 ? argv[2] : std::filesystem::temp_directory_path();
    const std::filesystem::path ram = argc > 3 ? argv[3] : "/dev/shm";
    for (const auto& parent : {disk, ram}) {
        for (const int intents : work.intentCounts) compare(parent, intents, work.commitsPerRun, run);
    }
    return 0;
}
