#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "native/App/pairing/HostConfiguration.h"
#include "native/App/access/SessionReplayRetention.h"
#include "native/App/transport/TransportLineBuffer.h"
#include "native/App/transport/TransportMediaFence.h"
#include "native/App/transport/TransportStallWatch.h"
#include "platform/files/FileDescriptor.h"
#include "platform/process/PipedProcess.h"
#include "platform/tasks/SerialQueue.h"

namespace vantoro {

// The application's only bridge to the transport helper, the bundle's
// Contents/Helpers/mac-transport. Each start launches a fresh helper and
// writes it one configuration line; records (media and messages for the
// browser) then go to its standard input, framed, from the write queue
// "mac.ipc"; its standard output is read as JSON event lines and handed, on
// the main thread, to the event handler. The transport keeps the accepted
// offers (replay evidence) itself, stamps time-critical events with their
// arrival, and turns every way the helper can end into one "transport-exit".
//
// Media is bounded rather than buffered: at most three video and three media
// records wait for the pipe, video is never written more than 0.25 s after
// it was produced, and a video stall or overflow ends the video of the
// helper generation with one "transport-exit".
//
// Every stop and start moves the generation on; every piece of asynchronous
// work carries the generation it belongs to and does nothing once it changed,
// so nothing of an earlier helper reaches the application after a stop.
//
// start, stop, the fence and the event handling belong to the main thread;
// frame and readyForVideo may be called from any thread.
class Transport {
public:
    using EventHandler = std::function<void(const nlohmann::json& event)>;
    using ExitCauseHandler = std::function<void(const std::string& cause)>;
    using VideoWriteGapHandler = std::function<void(double seconds)>;

    static constexpr const char* helperPath = "Contents/Helpers/mac-transport";
    static constexpr const char* helperEnvironment = "PATH=/usr/bin:/bin";
    static constexpr int64_t maxQueuedVideo = 3;
    static constexpr int64_t maxQueuedMedia = 3;
    static constexpr double lateAfterSeconds = 0.25;
    static constexpr double stallAfterSeconds = 0.75;
    static constexpr double videoWriteGapLimitSeconds = 5;

    Transport();
    // Stops the helper, reaps it and finishes the records already queued. On
    // the main thread, with no frame, readyForVideo or waitUntilReadyForVideo
    // under way or to come. Meanwhile the write queue goes on with the records
    // queued before: a write already under way may still succeed or fail, and
    // so call the write-gap handler or the exit-cause handler ("exitLate") on
    // that queue, and post its report to the main thread, where it finds the
    // transport gone. The helpers' watcher threads likewise post to the main
    // thread until each helper is reaped.
    ~Transport();
    Transport(const Transport&) = delete;
    Transport& operator=(const Transport&) = delete;

    // Set once, before the first start. Events always arrive on the main
    // thread. A cause word arrives on the thread that found it: "exitQueued"
    // on the thread that called frame, "exitLate" on the write queue, the
    // others on the main thread. Write gaps arrive on the write queue.
    void setEventHandler(EventHandler handler) { event_ = std::move(handler); }
    void setExitCauseHandler(ExitCauseHandler handler) { exitCause_ = std::move(handler); }
    void setVideoWriteGapHandler(VideoWriteGapHandler handler) { videoWriteGap_ = std::move(handler); }

    // Replaces any running helper by a fresh one configured from the saved
    // pairing. Throws
    // SessionReplayError (clockRollback before anything changed,
    // invalidEvidence when the helper is missing or not executable,
    // configurationLimit), std::system_error (pipes, launch, the write of the
    // configuration line) and JsonWriteError; after a throw no record can be written.
    void start(const HostConfiguration& pairing);
    // Ends the current generation and asks the helper to terminate; the pipe
    // is closed on the write queue after the records queued before. Never fails.
    void stop();

    // Admits one record and returns at once; it is written later on the write
    // queue. Dropped without a report while no helper takes records, after a
    // video failure, and for media while the fence is closed or the queue is full.
    void frame(std::vector<uint8_t> payload, uint8_t kind, int64_t presentationTime);
    // Whether the video encoder may encode one more frame, with `pending`
    // frames in flight that it has not yet handed over.
    bool readyForVideo(int64_t pending) const;
    // Blocks the calling thread until readyForVideo(pending) holds, until no
    // video can be taken (no helper, or its video failed), or for `limit` at
    // most; whether it is ready. A producer with a frame in hand waits here
    // instead of looking again and again. Never call it from a handler
    // running on the write queue.
    bool waitUntilReadyForVideo(int64_t pending, std::chrono::nanoseconds limit) const;

    // The capture start of a session opens the fence right before it starts
    // the capture and closes it when it begins or abandons an attempt; stop
    // closes it too.
    void openMediaFence();
    void closeMediaFence();
    TransportMediaFence mediaFence() const;

    const SessionReplayRetention& replay() const { return replay_; }
    // The running helper's process id, while one is recorded.
    std::optional<pid_t> helperProcess() const;
    // Blocks until every record admitted before the call has finished on the
    // write queue. Never call it from a handler running on that queue.
    void waitUntilWritten() { outputQueue_.drain(); }

private:
    struct Record {
        int64_t generation = 0;
        uint64_t revision = 0;
        double admitted = 0;  // uptime, seconds
        uint64_t id = 0;
        uint8_t kind = 0;
        int64_t presentationTime = 0;
        std::vector<uint8_t> payload;
    };

    int64_t currentGeneration() const;
    platform::PipedProcess::Handlers helperHandlers(int64_t generation);
    void write(const Record& record);
    void finish(const Record& record);
    bool readyForVideoLocked(int64_t pending) const;
    void scheduleStallWatchdog(int64_t generation, double due);
    void checkStall(int64_t generation, double due);
    void failVideo(int64_t generation);
    void reportGone(int64_t generation, const std::string& cause);

    void readOutput(int64_t generation, const std::vector<uint8_t>& bytes, double readUptime);
    void outputEnded(int64_t generation);
    void helperTerminated(int64_t generation, int status);
    void handleLine(const std::string& line, double readUptime);
    void acceptOffer(const nlohmann::json& event);

    void deliver(const nlohmann::json& event) const;
    void reportCause(const std::string& cause) const;
    void retireProcess();

    EventHandler event_;
    ExitCauseHandler exitCause_;
    VideoWriteGapHandler videoWriteGap_;

    // Write queue only.
    std::optional<double> lastVideoWrite_;

    // Main thread only.
    std::unique_ptr<platform::PipedProcess> process_;
    std::vector<std::unique_ptr<platform::PipedProcess>> retired_;  // ended helpers still being reaped
    TransportLineBuffer readBuffer_;
    std::optional<int64_t> readingGeneration_;  // whose output is still read
    SessionReplayRetention replay_;

    mutable std::mutex stateLock_;
    // Told whenever readiness for video may have changed.
    mutable std::condition_variable videoReadiness_;
    std::shared_ptr<platform::FileDescriptor> writer_;
    int64_t generation_ = 0;
    int64_t queuedMedia_ = 0;
    int64_t queuedVideo_ = 0;
    bool failedVideo_ = false;
    TransportMediaFence mediaFence_;
    TransportStallWatch stallWatch_{stallAfterSeconds};
    uint64_t nextRecordId_ = 0;

    // Main-thread work posted for later holds this weakly and does nothing once
    // the transport is gone. Copied on the write queue too, so it outlives the queue.
    std::shared_ptr<Transport*> alive_;
    // Last member: destroyed first, so the records still queued finish while
    // the rest of the transport (alive_ included) exists.
    platform::SerialQueue outputQueue_{"mac.ipc"};
};

}  // namespace vantoro
