// One journal commit against the bare cost of the same file replacement.
//
// Both write the same bytes to an exclusive temporary file, fsync it, rename it
// over the target and fsync the directory. The commit adds its own work: the
// retirement-receipt checks, the per-run writer lock, the secure read and
// byte comparison of the file on disk, and encoding the ledger. The ratio of
// the two times is the journal's overhead.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "native/SpacesRuntime/Journal.h"

namespace {

std::filesystem::path privateDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vantoro-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

// A ledger of `count` prepared creates on a snapshot of a few Spaces and windows.
vantoro::Ledger ledgerOf(int count) {
    vantoro::Ledger ledger;
    ledger.run = vantoro::platform::Uuid::random();
    vantoro::Snapshot before;
    for (uint64_t id = 1; id <= 8; ++id) before.spaces.push_back(vantoro::Space{id, 1, true});
    for (uint32_t id = 1; id <= 32; ++id) before.membership[vantoro::Window{id, 700, 1'700'000'000'000'000ULL}] = {1 + id % 8};
    for (int index = 0; index < count; ++index) {
        vantoro::Intent intent;
        intent.id = vantoro::platform::Uuid::random();
        intent.command = vantoro::Command::create(1);
        intent.before = before;
        intent.authority = vantoro::Authority{1, 1, true};
        ledger.intents.push_back(intent);
    }
    return ledger;
}

void bareReplace(const std::filesystem::path& directory, const std::string& bytes) {
    const auto temporary = directory / ".bare-temporary";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) || ::fsync(fd) != 0) {
        throw std::runtime_error("write failed");
    }
    ::close(fd);
    if (::rename(temporary.c_str(), (directory / "intents.json").c_str()) != 0) throw std::runtime_error("rename failed");
    const int dir = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0 || ::fsync(dir) != 0) throw std::runtime_error("directory sync failed");
    ::close(dir);
}

void BM_JournalCommit(benchmark::State& state) {
    const auto directory = privateDirectory();
    const vantoro::Ledger ledger = ledgerOf(static_cast<int>(state.range(0)));
    vantoro::DurableJournal journal(directory, false);
    for (auto _ : state) {
        journal.change([&](vantoro::Ledger& current) {
            const auto run = current.run;
            current = ledger;
            current.run = run;
        });
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(journal.persisted()->size()));
    std::filesystem::remove_all(directory);
}

void BM_BareFileReplace(benchmark::State& state) {
    const auto directory = privateDirectory();
    const std::string bytes = ledgerOf(static_cast<int>(state.range(0))).encode();
    for (auto _ : state) bareReplace(directory, bytes);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
    std::filesystem::remove_all(directory);
}

// The encoding alone, to tell the journal's own checks from the cost of the format.
void BM_LedgerEncode(benchmark::State& state) {
    const vantoro::Ledger ledger = ledgerOf(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(ledger.encode());
}

}  // namespace

BENCHMARK(BM_LedgerEncode)->Arg(1)->Arg(32)->Arg(256)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_JournalCommit)->Arg(1)->Arg(32)->Arg(256)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareFileReplace)->Arg(1)->Arg(32)->Arg(256)->Unit(benchmark::kMicrosecond);
