#include "native/App/transport/Transport.h"

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <span>
#include <system_error>

#include "native/App/access/ConnectionRoute.h"
#include "native/App/access/SessionReplayError.h"
#include "native/App/transport/TransportConfigurationLine.h"
#include "native/App/transport/TransportEvents.h"
#include "native/App/transport/TransportRecord.h"
#include "platform/files/BundleInfo.h"
#include "platform/tasks/Clock.h"
#include "platform/encoding/JsonWriter.h"
#include "platform/tasks/MainQueue.h"
#include "platform/tasks/MainTask.h"
#include "platform/files/UserDefaults.h"

namespace vantoro {
namespace {

using platform::Clock;

double continuousSeconds() { return static_cast<double>(Clock::current().continuousNanoseconds()) / 1e9; }

std::optional<std::filesystem::path> executableHelper(const std::filesystem::path& bundle) {
    const auto path = bundle / Transport::helperPath;
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error) || ::access(path.c_str(), X_OK) != 0) return std::nullopt;
    return path;
}

std::span<const uint8_t> bytesOf(const std::string& text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

}  // namespace

Transport::Transport() : alive_(std::make_shared<Transport*>(this)) {}

// alive_ is left to the members' destruction: a record whose write stop()
// cut off copies it on the write queue, and outputQueue_, the last member, has
// run every record and ended its thread before alive_ goes. The queue is not
// drained here: a grandchild holding the helper's input could keep a write
// waiting, and the main-thread work alive_ guards cannot run inside this call.
Transport::~Transport() {
    stop();
    retired_.clear();  // each waits for its helper's end and reaps it
}

int64_t Transport::currentGeneration() const {
    std::lock_guard lock(stateLock_);
    return generation_;
}

// Starting a helper

void Transport::start(const HostConfiguration& pairing) {
    const int64_t wall = Clock::current().wallMilliseconds();
    const double elapsed = continuousSeconds();
    auto seen = replay_.snapshot(wall, elapsed);  // a clock anomaly leaves the running helper alone
    stop();
    int64_t generation = 0;
    {
        std::lock_guard lock(stateLock_);
        generation = ++generation_;
    }
    const auto bundle = platform::BundleInfo::mainURL();
    const auto executable = bundle ? executableHelper(*bundle) : std::nullopt;
    if (!executable) throw SessionReplayError(SessionReplayError::Case::invalidEvidence);
    platform::PipedProcess::ignoreBrokenPipeSignal();

    const auto info = platform::BundleInfo::load(*bundle);
    TransportConfigurationLine::Additions additions{
        TransportConfigurationLine::clientVersion(info ? info->shortVersion : std::string()), std::move(seen),
        replay_.floor, ConnectionRoute::current(platform::UserDefaults::standard())};
    const std::string line = TransportConfigurationLine::build(pairing, additions);

    process_ = platform::PipedProcess::launch(*executable, {helperEnvironment}, helperHandlers(generation));
    readingGeneration_ = generation;
    auto input = process_->takeInput();
    if (const auto error = input.writeAll({bytesOf(line)})) throw std::system_error(error, "configuration line");
    std::lock_guard lock(stateLock_);
    writer_ = std::make_shared<platform::FileDescriptor>(std::move(input));
    videoReadiness_.notify_all();
}

// The watcher thread's reports go to the main thread with the generation of
// the start that launched this helper.
platform::PipedProcess::Handlers Transport::helperHandlers(int64_t generation) {
    std::weak_ptr<Transport*> weak = alive_;
    platform::PipedProcess::Handlers handlers;
    handlers.output = [weak, generation](std::vector<uint8_t> bytes, double readUptime) {
        platform::MainQueue::async([weak, generation, bytes = std::move(bytes), readUptime] {
            if (auto self = weak.lock()) (*self)->readOutput(generation, bytes, readUptime);
        });
    };
    handlers.outputEnded = [weak, generation] {
        platform::MainQueue::async([weak, generation] {
            if (auto self = weak.lock()) (*self)->outputEnded(generation);
        });
    };
    handlers.terminated = [weak, generation](int status) {
        platform::MainQueue::async([weak, generation, status] {
            if (auto self = weak.lock()) (*self)->helperTerminated(generation, status);
        });
    };
    return handlers;
}

// Stopping

void Transport::stop() {
    std::shared_ptr<platform::FileDescriptor> writer;
    {
        std::lock_guard lock(stateLock_);
        ++generation_;
        writer = std::move(writer_);
        failedVideo_ = false;
        mediaFence_.close();
        stallWatch_.clear();
    }
    videoReadiness_.notify_all();
    if (process_) process_->terminate();
    // Records queued before the stop finish first, each skipping its write.
    if (writer) outputQueue_.async([writer = std::move(writer)]() mutable { writer.reset(); });
    retireProcess();
    readBuffer_.clear();
    readingGeneration_.reset();
}

// A stopped helper's watcher goes on until the helper has ended and is reaped.
void Transport::retireProcess() {
    std::erase_if(retired_, [](const auto& process) { return !process->isWatching(); });
    if (process_) retired_.push_back(std::move(process_));
}

std::optional<pid_t> Transport::helperProcess() const {
    return process_ ? std::optional<pid_t>(process_->pid()) : std::nullopt;
}

// The media fence

void Transport::openMediaFence() {
    std::lock_guard lock(stateLock_);
    mediaFence_.open();
    videoReadiness_.notify_all();
}

void Transport::closeMediaFence() {
    std::lock_guard lock(stateLock_);
    mediaFence_.close();
}

TransportMediaFence Transport::mediaFence() const {
    std::lock_guard lock(stateLock_);
    return mediaFence_;
}

// Records

void Transport::frame(std::vector<uint8_t> payload, uint8_t kind, int64_t presentationTime) {
    Record record{0, 0, Clock::current().uptimeSeconds(), 0, kind, presentationTime, std::move(payload)};
    const bool media = TransportRecord::isMedia(kind);
    const bool video = kind == TransportRecord::video;
    bool overflow = false;
    std::optional<double> watchdogDue;
    {
        std::lock_guard lock(stateLock_);
        if (!writer_ || failedVideo_) return;
        record.generation = generation_;
        record.revision = mediaFence_.revision;
        record.id = nextRecordId_++;
        if (media && !mediaFence_.allowed) return;
        if (media && !video && queuedMedia_ >= maxQueuedMedia) return;  // audio yields, silently
        overflow = video && queuedVideo_ >= maxQueuedVideo;
        if (!overflow && media) ++queuedMedia_;
        if (!overflow && video) {
            ++queuedVideo_;
            watchdogDue = stallWatch_.admit(record.id, record.admitted, record.revision);
        }
    }
    if (overflow) {
        reportCause("exitQueued");
        failVideo(record.generation);
        return;
    }
    if (watchdogDue) scheduleStallWatchdog(record.generation, *watchdogDue);
    outputQueue_.async([this, record = std::move(record)]() mutable {
        write(record);
        // Freed before the producer hears that it may hand over another
        // record, so that record's buffer takes these bytes' place on the
        // heap. Freed after it, three buffers took turns, and the heap now
        // and then grew by one and shrank again: brk calls, fresh zeroed
        // pages to fault in and a cold copy into the pipe.
        std::vector<uint8_t>().swap(record.payload);
        finish(record);
    });
}

// On the write queue, in admission order.
void Transport::write(const Record& record) {
    const bool media = TransportRecord::isMedia(record.kind);
    const bool video = record.kind == TransportRecord::video;
    std::shared_ptr<platform::FileDescriptor> writer;
    {
        std::lock_guard lock(stateLock_);
        if (generation_ == record.generation && !failedVideo_ && (!media || mediaFence_.admits(record.revision))) {
            writer = writer_;
        }
    }
    if (!writer) return;
    if (video && Clock::current().uptimeSeconds() - record.admitted > lateAfterSeconds) {
        reportCause("exitLate");
        failVideo(record.generation);
        return;
    }
    const auto header =
        TransportRecord::header(record.kind, static_cast<uint32_t>(record.payload.size()), record.presentationTime);
    if (writer->writeAll({header, record.payload})) {
        std::weak_ptr<Transport*> weak = alive_;
        const int64_t generation = record.generation;
        platform::MainQueue::async([weak, generation] {
            if (auto self = weak.lock()) (*self)->reportGone(generation, "exitWrite");
        });
        return;
    }
    if (video) {
        const double now = Clock::current().uptimeSeconds();
        if (lastVideoWrite_ && now - *lastVideoWrite_ < videoWriteGapLimitSeconds && videoWriteGap_) {
            videoWriteGap_(now - *lastVideoWrite_);
        }
        lastVideoWrite_ = now;
    }
}

void Transport::finish(const Record& record) {
    {
        std::lock_guard lock(stateLock_);
        if (TransportRecord::isMedia(record.kind)) --queuedMedia_;
        if (record.kind == TransportRecord::video) {
            --queuedVideo_;
            stallWatch_.finish(record.id);
        }
    }
    videoReadiness_.notify_all();
}

bool Transport::readyForVideo(int64_t pending) const {
    std::lock_guard lock(stateLock_);
    return readyForVideoLocked(pending);
}

bool Transport::waitUntilReadyForVideo(int64_t pending, std::chrono::nanoseconds limit) const {
    std::unique_lock lock(stateLock_);
    videoReadiness_.wait_for(lock, limit, [&] { return readyForVideoLocked(pending) || !writer_ || failedVideo_; });
    return readyForVideoLocked(pending);
}

bool Transport::readyForVideoLocked(int64_t pending) const {
    const int64_t frames = std::max<int64_t>(pending, 0);
    return writer_ && !failedVideo_ && mediaFence_.allowed && frames + queuedVideo_ <= 1 &&
           frames + queuedMedia_ < maxQueuedMedia;
}

// Video failure

// One watchdog at a time per generation, waiting for the earliest deadline
// of the video records not yet judged (see TransportStallWatch).
void Transport::scheduleStallWatchdog(int64_t generation, double due) {
    std::weak_ptr<Transport*> weak = alive_;
    platform::MainTask::start([weak, generation, due](platform::CancellationToken) -> QCoro::Task<void> {
        const double wait = due - Clock::current().uptimeSeconds();
        if (wait > 0) {
            const auto duration = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(wait));
            co_await Clock::current().pause(duration);
        }
        if (auto self = weak.lock()) (*self)->checkStall(generation, due);
    });
}

// Each stalled record reports its cause word, as a watchdog of its own would.
void Transport::checkStall(int64_t generation, double due) {
    TransportStallWatch::Judgement judgement;
    {
        std::lock_guard lock(stateLock_);
        if (generation_ != generation) return;
        judgement = stallWatch_.judge(std::max(due, Clock::current().uptimeSeconds()), mediaFence_);
    }
    if (judgement.next) scheduleStallWatchdog(generation, *judgement.next);
    for (int n = 0; n < judgement.stalled; ++n) reportCause("exitStalled");
    if (judgement.stalled > 0) failVideo(generation);
}

// Whichever video check fails first reports the one "transport-exit" of the generation.
void Transport::failVideo(int64_t generation) {
    {
        std::lock_guard lock(stateLock_);
        if (generation_ != generation || failedVideo_) return;
        failedVideo_ = true;
    }
    videoReadiness_.notify_all();
    std::weak_ptr<Transport*> weak = alive_;
    platform::MainQueue::async([weak, generation] {
        auto self = weak.lock();
        if (self && (*self)->currentGeneration() == generation) (*self)->deliver(TransportEvents::made(TransportEvents::exit));
    });
}

// Main thread: the helper (or its pipe) is gone.
void Transport::reportGone(int64_t generation, const std::string& cause) {
    if (currentGeneration() != generation) return;
    reportCause(cause);
    deliver(TransportEvents::made(TransportEvents::exit));
}

// Reading the helper's output (main thread)

void Transport::readOutput(int64_t generation, const std::vector<uint8_t>& bytes, double readUptime) {
    if (currentGeneration() != generation || readingGeneration_ != generation) return;
    if (!readBuffer_.append(bytes)) {
        // A helper that writes this much without a line break is not speaking
        // the protocol: it counts as gone, and its output is read no further.
        readBuffer_.clear();
        readingGeneration_.reset();
        reportGone(generation, "exitOverflow");
        return;
    }
    while (auto line = readBuffer_.nextLine()) {
        handleLine(*line, readUptime);
        if (currentGeneration() != generation) return;  // a handler stopped or restarted the transport
    }
}

void Transport::outputEnded(int64_t generation) {
    if (currentGeneration() != generation || readingGeneration_ != generation) return;
    readingGeneration_.reset();
    reportGone(generation, "exitEOF");
}

void Transport::helperTerminated(int64_t generation, int status) { reportGone(generation, "exitStatus" + std::to_string(status)); }

void Transport::handleLine(const std::string& line, double readUptime) {
    auto event = TransportEvents::parse(line);
    if (!event) return;
    if (TransportEvents::name(*event) == TransportEvents::offerAccepted) {
        acceptOffer(*event);
        return;
    }
    deliver(TransportEvents::prepared(std::move(*event), readUptime));
}

// The accepted offer is kept as replay evidence and answered with an
// "offer-retained" record; it is never passed on.
void Transport::acceptOffer(const nlohmann::json& event) {
    const auto offer = TransportEvents::offer(event);
    const int64_t wall = Clock::current().wallMilliseconds();
    const double elapsed = continuousSeconds();
    if (!offer || !TransportEvents::acceptable(*offer, wall, elapsed)) {
        deliver(TransportEvents::made(TransportEvents::securityFailure));
        return;
    }
    try {
        replay_.snapshot(wall, elapsed);
    } catch (const SessionReplayError&) {
        deliver(TransportEvents::made(TransportEvents::securityFailure));
        return;
    }
    replay_.retain(offer->session, offer->until, wall, elapsed);
    std::string message;
    try {
        message = TransportEvents::retainedMessage(*offer);
    } catch (const platform::JsonWriteError&) {
        return;  // a session id that is not UTF-8 cannot be answered
    }
    frame(std::vector<uint8_t>(message.begin(), message.end()), TransportRecord::offerRetained, 0);
}

void Transport::deliver(const nlohmann::json& event) const {
    if (event_) event_(event);
}

void Transport::reportCause(const std::string& cause) const {
    if (exitCause_) exitCause_(cause);
}

}  // namespace vantoro
