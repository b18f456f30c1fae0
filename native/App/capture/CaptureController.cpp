#include "native/App/capture/CaptureController.h"

#include <QCoreApplication>

#include "native/App/fullscreen/NativeFullscreenTeardown.h"
#include "platform/tasks/MainQueue.h"

namespace vantoro {
namespace {

std::vector<std::string> applicationArguments() {
    std::vector<std::string> arguments;
    if (!QCoreApplication::instance()) return arguments;
    for (const QString& argument : QCoreApplication::arguments()) arguments.push_back(argument.toStdString());
    return arguments;
}

}  // namespace

CaptureController::CaptureController()
    : cleanupDesktops_(ownCleanupDesktops()),
      processArguments_(applicationArguments()),
      alive_(std::make_shared<CaptureController*>(this)) {}

CaptureController::~CaptureController() {
    // Work handed to the main thread from here on finds the controller gone.
    alive_.reset();
    // Input monitors outlive no operation of a controller that is gone.
    inputWatch_.end();
    videoQueue_.drain();
    audioQueue_.drain();
}

std::optional<platform::CaptureStreamConfiguration> CaptureController::configuration() const {
    const auto running = streamSlot_.running();
    return running ? running->configuration() : std::nullopt;
}

bool CaptureController::isCurrent(const Stream* stream) const { return streamSlot_.isCurrent(stream); }

void CaptureController::onMain(const Stream& stream, std::function<void()> work) {
    std::weak_ptr<CaptureController*> alive = alive_;
    const Stream* identity = &stream;
    platform::MainQueue::async([alive, identity, work = std::move(work)] {
        const auto controller = alive.lock();
        if (controller && (*controller)->isCurrent(identity)) work();
    });
}

void CaptureController::report(const std::string& text) {
    if (callbacks.activeFailure) callbacks.activeFailure(text);
}

CaptureVideoPath CaptureController::videoPathForTesting() {
    return onVideoQueue<CaptureVideoPath>([this] { return path_; });
}

int64_t CaptureController::frameRate() {
    return onVideoQueue<int64_t>([this] { return path_.frameRate(); });
}

}  // namespace vantoro
