// writer-lock-child MODE RUN_DIRECTORY
//
// Takes the single-writer lock over all Spaces runs with RUN_DIRECTORY as its
// own run, records an effect there and stops itself (SIGSTOP) while holding
// the lock, so a test can kill it with the effect left held:
//   unknown-move         a window move prepared and marked unknown (dispatched,
//                        never confirmed);
//   armed-owned-display  an owned-display record begun and armed for dispatch.
// Exits 1 on an error, 2 on bad arguments.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>

#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/SpaceWriterLock.h"
#include "native/SpacesRuntime/retirements/RunRetirementReceipts.h"
#include "platform/process/ProcessTable.h"

namespace {

using namespace vantoro;

void recordUnknownMove(DurableJournal& journal) {
    const Window moved{41, 700, 1'700'000'000'000'000ULL};
    const Snapshot before{{Space{10, 1, true}, Space{11, 1, true}}, {{moved, {10}}}};
    const platform::Uuid id = journal.prepare(Command::move(moved, 10, 11), before, Authority{7, 3, true});
    journal.markUnknown(id);
}

// A binding owned by this very process, so its hold outlives it.
NativeOwnedDisplayBinding ownBinding() {
    NativeOwnedDisplayBinding binding;
    binding.id = platform::Uuid::random();
    binding.physical = 1;
    binding.serial = 5;
    binding.ownerPID = ::getpid();
    binding.ownerBirth = platform::ProcessTable::current().birth(::getpid());
    binding.mode = NativeFullscreenOriginalMode{1920, 1080, 3840, 2160, 7};
    binding.bounds = Rect{0, 0, 1920, 1080};
    binding.generation = 1;
    binding.width = 1920;
    binding.height = 1080;
    binding.scale = 2;
    binding.osBuild = "24F74";
    binding.sourceSHA256 = std::string(64, 'a');
    return binding;
}

void recordArmedOwnedDisplay(DurableJournal& journal) {
    const NativeOwnedDisplayBinding binding = ownBinding();
    journal.beginOwnedDisplay(binding);
    journal.armOwnedDisplay(binding.id);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: writer-lock-child unknown-move|armed-owned-display RUN_DIRECTORY\n");
        return 2;
    }
    const std::string mode = argv[1];
    if (mode != "unknown-move" && mode != "armed-owned-display") return 2;
    try {
        SpaceWriterLock lock;
        lock.acquire(std::filesystem::path(argv[2]), false);
        DurableJournal journal(argv[2], JournalOpening::createIfMissing, RunRetirementReceipts::check());
        if (mode == "unknown-move") {
            recordUnknownMove(journal);
        } else {
            recordArmedOwnedDisplay(journal);
        }
        std::raise(SIGSTOP);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "writer-lock-child: %s\n", error.what());
        return 1;
    }
    return 0;
}
