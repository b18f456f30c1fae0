// Sustained throughput of 256 KiB video records through the transport (the
// admission, its flow control, the write queue and the framing) into the
// helper double, against a plain loop that writes the same framed bytes into
// the same double over a pipe, in interleaved rounds (bench/support). The
// time runs from the helper's start to the last record written; the CPU
// column counts both sides, this process's threads and the helper's, from
// its launch to its end. The ratio of speed is the transport's throughput as
// a fraction of the plain pipe's.
//
// Usage: TransportBench [rounds | smoke]   (default 9 rounds)

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

#include <QCoreApplication>
#include <nlohmann/json.hpp>

#include "native/App/transport/Transport.h"
#include "native/App/transport/TransportConfigurationLine.h"
#include "native/App/transport/TransportRecord.h"
#include "bench/support/HelperDoubleBundle.h"
#include "bench/support/InterleavedRounds.h"
#include "bench/support/RunArguments.h"
#include "platform/process/PipedProcess.h"

using namespace vantoro;
using Seconds = std::chrono::duration<double>;
using bench::InterleavedRounds;
using bench::RatioOf;

namespace {

constexpr size_t kRecordSize = 256 * 1024;
constexpr int kRecords = 2000;  // 500 MiB per measurement
constexpr int kSmokeRecords = 40;

std::filesystem::path makeBundle() { return bench::helperDoubleBundle(VANTORO_HELPER_DOUBLE); }

HostConfiguration pairing() { return bench::samplePairing(); }

// The transport gave up on the stream (a record late or stalled, or the
// helper gone): it admits no more video, so the run cannot go on.
struct TransportEnded : std::runtime_error {
    TransportEnded() : std::runtime_error("the transport ended the stream during the benchmark") {}
};

// More than a pipe holds, so that writing it waits for the helper to read:
// a session's video starts once the helper is under way, and a sanitized
// helper starting on a busy machine would otherwise keep the first frames
// waiting past the transport's bounds. Audio, which no such bound watches.
constexpr size_t kWarmUpSize = 128 * 1024;

// How long the producer waits for the transport at a time before it runs the
// main thread's work; the wait ends as soon as the transport is ready.
constexpr std::chrono::milliseconds kReadinessLook{10};

// Frames as the encoder hands them over: when the transport is ready for one,
// waiting for that without looking again and again, as a producer with a
// frame in hand would.
bench::Sample throughTransport(const std::vector<uint8_t>& frame, int records) {
    const double cpuBefore = bench::cpuSecondsSoFar();
    Seconds elapsed{};
    {
        Transport transport;
        bool failed = false;
        transport.setEventHandler([&](const nlohmann::json&) { failed = true; });
        transport.start(pairing());
        transport.openMediaFence();
        transport.frame(std::vector<uint8_t>(kWarmUpSize, 0), TransportRecord::audio, 0);
        transport.waitUntilWritten();
        const auto begin = std::chrono::steady_clock::now();
        for (int n = 0; n < records; ++n) {
            while (!transport.waitUntilReadyForVideo(0, kReadinessLook)) {
                QCoreApplication::processEvents();  // the transport's report of a failure comes on the main thread
                if (failed) throw TransportEnded();
            }
            transport.frame(frame, TransportRecord::video, n);  // a buffer of its own, as the encoder hands over
            QCoreApplication::processEvents();  // the stall watchdog runs on the main thread
        }
        transport.waitUntilWritten();
        elapsed = std::chrono::steady_clock::now() - begin;
        QCoreApplication::processEvents();
        if (failed) throw TransportEnded();
    }  // the transport stops its helper and reaps it, so its CPU time counts
    return {elapsed.count(), bench::cpuSecondsSoFar() - cpuBefore};
}

bench::Sample throughPlainPipe(const std::vector<uint8_t>& frame, int records) {
    const double cpuBefore = bench::cpuSecondsSoFar();
    Seconds elapsed{};
    {
        auto helper = platform::PipedProcess::launch(makeBundle() / Transport::helperPath, {Transport::helperEnvironment}, {});
        auto input = helper->takeInput();
        const std::string config = TransportConfigurationLine::build(pairing(), {"0.0.1", {}, 0, {}});
        if (input.writeAll({{reinterpret_cast<const uint8_t*>(config.data()), config.size()}})) throw std::runtime_error("write");
        const std::vector<uint8_t> warmUp(kWarmUpSize, 0);
        if (input.writeAll({TransportRecord::header(TransportRecord::audio, kWarmUpSize, 0), warmUp})) {
            throw std::runtime_error("write");
        }
        const auto begin = std::chrono::steady_clock::now();
        for (int n = 0; n < records; ++n) {
            const auto header = TransportRecord::header(TransportRecord::video, kRecordSize, n);
            if (input.writeAll({header, frame})) throw std::runtime_error("write");
        }
        elapsed = std::chrono::steady_clock::now() - begin;
        input = {};  // the end of its input ends the helper, which the destructor reaps
    }
    return {elapsed.count(), bench::cpuSecondsSoFar() - cpuBefore};
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each line as it is measured
    const auto run = bench::RunArguments::parse(argc, argv, 9);
    const int records = run.workload(kRecords, kSmokeRecords);
    bench::application("TransportBench");
    makeBundle();
    const std::vector<uint8_t> frame(kRecordSize, 0x5a);
    const double mebibytes = double(records) * kRecordSize / (1024 * 1024);
    std::printf("== %d video records of %zu KiB (%.0f MiB) per run, %s ==\n", records, kRecordSize / 1024, mebibytes,
                run.roundsText().c_str());
    const auto measure = [&] {
        return InterleavedRounds::run({{"transport", [&] { return throughTransport(frame, records); }},
                                       {"plain pipe", [&] { return throughPlainPipe(frame, records); }}},
                                      run.rounds());
    };
    // A record a busy machine keeps waiting past the transport's bounds ends
    // the stream, as it should; a smoke run, which only shows that the paths
    // still work, tries again then. A measured run stops with the error.
    const int attempts = run.workload(1, 3);
    const auto measured = [&] {
        for (int attempt = 1;; ++attempt) {
            try {
                return measure();
            } catch (const TransportEnded& ended) {
                if (attempt == attempts) throw;
                std::printf("  %s; trying again\n", ended.what());
            }
        }
    }();
    measured.printTable(mebibytes, "MiB");
    measured.printRatio("transport", "plain pipe", RatioOf::speed);
    std::printf("  CPU of both sides per MiB: transport %.3f ms, plain pipe %.3f ms (medians)\n",
                measured.cpu("transport").median * 1000 / mebibytes, measured.cpu("plain pipe").median * 1000 / mebibytes);
    return 0;
}
