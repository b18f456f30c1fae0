// fullscreen-stop-child
//
// The application's capture of the fullscreen source the simulated Mac shows
// (the private display, as a browser would ask for it), then its stop. It
// stops itself (SIGSTOP) at the durable write after which the display
// teardown journal of its run shows the split armed and not yet settled, so a
// test can kill it there. It runs on virtual time, so that its bounded reads
// prove what they prove however busy the machine is. Exits 0 when the stop
// ended clean, 1 on an error (a refused start, a held stop), 2 on bad
// arguments.
#include <csignal>
#include <cstdio>
#include <filesystem>

#include <QCoreApplication>

#include "native/App/capture/CaptureController.h"
#include "native/SpacesRuntime/NativeFullscreenTeardownJournal.h"
#include "native/SpacesRuntime/storage/RunPaths.h"
#include "platform/files/Directories.h"
#include "platform/files/DurableFileOperations.h"
#include "platform/tasks/VirtualClock.h"
#include "tests/support/RunTask.h"

using namespace vantoro;

namespace {

using Teardown = NativeFullscreenTeardownJournal;

// Some run's teardown has normalize confirmed and split armed.
bool splitUnsettled() {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(RunPaths::root(), error)) {
        const auto file = entry.path() / Teardown::kFileName;
        if (!std::filesystem::exists(file)) continue;
        const auto bytes = Teardown::read(file);
        if (!bytes) continue;
        using Stage = Teardown::Stage;
        using Outcome = Teardown::Ledger::Outcome;
        if (Teardown::decode(*bytes).hasEntries({{Stage::normalize, Outcome::confirmed}, {Stage::split, Outcome::unknown}}))
            return true;
    }
    return false;
}

// The system's durable-file calls, each followed by a look at the teardown
// journal: the first call after which it shows the split unsettled stops the
// process there.
class StopAtUnsettledSplit final : public platform::DurableFileOperations {
public:
    StopAtUnsettledSplit() : installation_(*this) {}

    int createExclusive(int directory, const char* name, mode_t mode) override {
        return checked(system().createExclusive(directory, name, mode));
    }
    std::error_code writeAll(const platform::FileDescriptor& file, std::string_view bytes) override {
        return checked(system().writeAll(file, bytes));
    }
    int syncFile(int file) override { return checked(system().syncFile(file)); }
    int syncDirectory(int directory) override { return checked(system().syncDirectory(directory)); }
    int rename(int fromDirectory, const char* from, int toDirectory, const char* to, unsigned flags) override {
        return checked(system().rename(fromDirectory, from, toDirectory, to, flags));
    }
    int removeName(int directory, const char* name) override { return checked(system().removeName(directory, name)); }

private:
    template <typename Result>
    static Result checked(Result result) {
        if (splitUnsettled()) std::raise(SIGSTOP);
        return result;
    }

    Installation installation_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 1) {
        std::fprintf(stderr, "usage: fullscreen-stop-child\n");
        return 2;
    }
    QCoreApplication application(argc, argv);
    platform::VirtualClock clock;
    platform::Clock::setCurrent(&clock);
    try {
        std::filesystem::create_directories(platform::Directories::applicationSupport());
        CaptureController capture;
        const nlohmann::json request = {{"width", 1280}, {"height", 720}, {"scale", 2}, {"virtual", true}};
        testing::runTask(capture.start(request, {}, {}, std::nullopt, false));
        StopAtUnsettledSplit stopAtUnsettledSplit;
        testing::runTask(capture.stop(CaptureStopRequest::full(false), CaptureStopCoordinator::Origin::external));
        if (const auto failure = capture.lastStopFailure()) std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "fullscreen-stop-child: %s\n", error.what());
        return 1;
    }
    return 0;
}
