#include "native/SpacesRuntime/calibration/OwnedStickyCalibrationChild.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "native/SpacesRuntime/calibration/CalibrationCommand.h"
#include "native/SpacesRuntime/calibration/CalibrationStage.h"
#include "native/SpacesRuntime/calibration/StickyTagReader.h"
#include "native/bridge/VTNativeSpaceBridge.h"
#include "platform/mac/DisplayServices.h"
#include "platform/mac/OwnWindow.h"

namespace vantoro::OwnedStickyCalibrationChild {
namespace {

constexpr size_t kLineLimit = 4096;

// A fault of the child's own work: it exits with kFault.
struct Fault {};

// The fixture window, shared with the watchdog so that whichever ends the
// child closes it.
class Fixture {
public:
    void open(uint32_t display) {
        std::lock_guard lock(mutex_);
        const auto bounds = platform::DisplayServices::bounds(display);
        if (!bounds) throw Fault{};
        const platform::Rect frame{bounds->x + 40, bounds->y + 60, 240, 160};
        window_ = platform::OwnWindow::open(display, frame, "Vantoro desktop check");
        if (!window_) throw Fault{};
    }

    Window identity() const {
        std::lock_guard lock(mutex_);
        return Window{*window_, static_cast<int32_t>(::getpid()), VTNativeSpaceBridge::processEpoch(::getpid())};
    }

    void setJoinsAllSpaces(bool joins) {
        std::lock_guard lock(mutex_);
        if (!platform::OwnWindow::setCanJoinAllSpaces(*window_, joins)) throw Fault{};
    }

    OwnedStickyFixtureSample sample(const Window& window) const {
        std::lock_guard lock(mutex_);
        const auto joins = platform::OwnWindow::canJoinAllSpaces(window.id);
        if (!joins) throw Fault{};
        return OwnedStickyFixtureSample{*joins, StickyTagReader::read({window}).front()};
    }

    // Closes the window when one is open; false when that failed.
    bool close() {
        std::lock_guard lock(mutex_);
        return closeLocked();
    }

    // For the watchdog: closes the window unless a stage holds it past `wait`.
    void closeWithin(std::chrono::milliseconds wait) {
        std::unique_lock lock(mutex_, wait);
        if (lock.owns_lock()) closeLocked();
    }

private:
    bool closeLocked() {
        if (!window_) return true;
        const bool closed = platform::OwnWindow::close(*window_);
        if (closed) window_.reset();
        return closed;
    }

    mutable std::timed_mutex mutex_;
    std::optional<uint32_t> window_;
};

Fixture fixture;
// Set once the parent's pipe is gone (end of input, or a write it no longer reads).
std::atomic<bool> parentPipeGone{false};

void startWatchdog() {
    const pid_t parent = ::getppid();
    const auto deadline = std::chrono::steady_clock::now() + kLifetime;
    std::thread([parent, deadline] {
        while (!parentPipeGone && ::getppid() == parent && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(kWatchdogPeriod);
        }
        fixture.closeWithin(std::chrono::seconds(1));
        ::_exit(kWatchdog);
    }).detach();
}

void writeLine(const std::string& line) {
    size_t written = 0;
    while (written < line.size()) {
        const ssize_t count = ::write(STDOUT_FILENO, line.data() + written, line.size() - written);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) {
            // The parent no longer reads: the watchdog ends the child.
            parentPipeGone = true;
            for (;;) ::pause();
        }
        written += static_cast<size_t>(count);
    }
}

// One command line. The end of input means the parent is gone: the
// watchdog ends the child; a line too long or malformed is a fault.
CalibrationCommand readCommand() {
    static std::string pending;
    for (;;) {
        const auto end = pending.find('\n');
        if (end != std::string::npos) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            try {
                return CalibrationCommand::fromLine(line);
            } catch (const std::exception&) {
                throw Fault{};
            }
        }
        if (pending.size() > kLineLimit) throw Fault{};
        char buffer[512];
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) {
            parentPipeGone = true;
            for (;;) ::pause();
        }
        pending.append(buffer, static_cast<size_t>(count));
    }
}

void sampleStage(CalibrationStage::SampleKind kind, const Window& window) {
    writeLine(CalibrationStage{CalibrationStage::Sampled{kind, fixture.sample(window)}}.toLine());
}

void calibrate(uint32_t display) {
    fixture.open(display);
    const Window window = fixture.identity();
    writeLine(CalibrationStage{CalibrationStage::Opened{window}}.toLine());
    sampleStage(CalibrationStage::SampleKind::normalBefore, window);
    fixture.setJoinsAllSpaces(true);
    sampleStage(CalibrationStage::SampleKind::sticky, window);
    fixture.setJoinsAllSpaces(false);
    sampleStage(CalibrationStage::SampleKind::normalAfter, window);
    if (!fixture.close()) throw Fault{};
    writeLine(CalibrationStage{CalibrationStage::Closed{}}.toLine());
}

}  // namespace

int run() {
    // A parent that stopped reading shows as a failed write, not as SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    startWatchdog();
    try {
        const CalibrationStage::Ready ready{static_cast<int32_t>(::getpid()), VTNativeSpaceBridge::processEpoch(::getpid())};
        writeLine(CalibrationStage{ready}.toLine());
        // The parent may also let the child go at once (exit before any calibration).
        const auto first = readCommand();
        if (std::holds_alternative<CalibrationCommand::Exit>(first.value)) return kExitAfterCommand;
        calibrate(std::get<CalibrationCommand::Calibrate>(first.value).display);
        if (!std::holds_alternative<CalibrationCommand::Exit>(readCommand().value)) throw Fault{};
        return kExitAfterCommand;
    } catch (const Fault&) {
    } catch (const std::exception&) {
    }
    fixture.close();
    return kFault;
}

}  // namespace vantoro::OwnedStickyCalibrationChild
