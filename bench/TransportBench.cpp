// Sustained throughput of 256 KiB video records through the transport (the
// admission, its flow control, the write queue and the framing) into the
// helper double, against a plain loop that writes the same framed bytes into
// the same double over a pipe, in interleaved rounds (bench/support). The
// time runs from the helper's start to the last record written; the CPU
// column counts both sides, this process's threads and the helper's (user
// and system time), from its launch to its end. The ratio of speed is the
// transport's throughput as a fraction of each floor's.
//
// Two floors: the plain pipe writes one buffer over and over; the copying
// pipe first copies each frame into a fresh buffer, as the transport must
// (each record owns its bytes until written), then writes it with its header
// in one call, and shares no code with the transport. The goals are against
// the copying pipe: at least 0.95x its throughput at no more than 1.5x its CPU.
//
// Usage: TransportBench [rounds | smoke]   (default 9 rounds)

#include <stdlib.h>
#include <sys/uio.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

#include <QCoreApplication>
#include <nlohmann/json.hpp>

#include "bench/support/HelperDoubleBundle.h"
#include "bench/support/InterleavedRounds.h"
#include "bench/support/RunArguments.h"
#include "native/App/transport/Transport.h"
#include "native/App/transport/TransportConfigurationLine.h"
#include "native/App/transport/TransportRecord.h"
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
            QCoreApplication::processEvents();                  // the stall watchdog runs on the main thread
        }
        transport.waitUntilWritten();
        elapsed = std::chrono::steady_clock::now() - begin;
        QCoreApplication::processEvents();
        if (failed) throw TransportEnded();
    }  // the transport stops its helper and reaps it, so its CPU time counts
    return {elapsed.count(), bench::cpuSecondsSoFar() - cpuBefore};
}

// The configuration line the transport writes first, for the floors that
// write to the helper double without the transport.
void writeConfiguration(const platform::FileDescriptor& input) {
    const std::string config = TransportConfigurationLine::build(pairing(), {"0.0.1", {}, 0, {}});
    if (input.writeAll({{reinterpret_cast<const uint8_t*>(config.data()), config.size()}})) throw std::runtime_error("write");
}

bench::Sample throughPlainPipe(const std::vector<uint8_t>& frame, int records) {
    const double cpuBefore = bench::cpuSecondsSoFar();
    Seconds elapsed{};
    {
        auto helper = platform::PipedProcess::launch(makeBundle() / Transport::helperPath, {Transport::helperEnvironment}, {});
        auto input = helper->takeInput();
        writeConfiguration(input);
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

// The record header written out by hand (kind, payload length and
// presentation time, both big-endian), so that this floor shares no code
// with the transport.
std::array<uint8_t, 13> handWrittenHeader(uint8_t kind, uint32_t length, int64_t time) {
    std::array<uint8_t, 13> bytes{kind};
    for (int i = 0; i < 4; ++i) bytes[size_t(1 + i)] = uint8_t(length >> (24 - 8 * i));
    for (int i = 0; i < 8; ++i) bytes[size_t(5 + i)] = uint8_t(uint64_t(time) >> (56 - 8 * i));
    return bytes;
}

// One writev of the header and the payload, continued where a signal cut it short.
void writeRecord(int fd, std::array<uint8_t, 13>& header, std::vector<uint8_t>& payload) {
    iovec parts[2] = {{header.data(), header.size()}, {payload.data(), payload.size()}};
    size_t first = 0;
    while (first < 2) {
        const ssize_t written = ::writev(fd, parts + first, int(2 - first));
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) throw std::runtime_error("write");
        auto left = size_t(written);
        while (first < 2 && left >= parts[first].iov_len) left -= parts[first++].iov_len;
        if (left > 0) {
            parts[first].iov_base = static_cast<uint8_t*>(parts[first].iov_base) + left;
            parts[first].iov_len -= left;
        }
    }
}

// The floor of what the transport must do per frame: copy it into a buffer
// of its own (a record owns its bytes until written) and write it with its
// header in one call, on the producer's thread, with none of the transport's
// code. The helper is launched and configured as for the plain pipe.
bench::Sample throughCopyingPipe(const std::vector<uint8_t>& frame, int records) {
    const double cpuBefore = bench::cpuSecondsSoFar();
    Seconds elapsed{};
    {
        auto helper = platform::PipedProcess::launch(makeBundle() / Transport::helperPath, {Transport::helperEnvironment}, {});
        auto input = helper->takeInput();
        writeConfiguration(input);
        std::vector<uint8_t> warmUp(kWarmUpSize, 0);
        auto warmUpHeader = handWrittenHeader(TransportRecord::audio, kWarmUpSize, 0);
        writeRecord(input.get(), warmUpHeader, warmUp);
        const auto begin = std::chrono::steady_clock::now();
        for (int n = 0; n < records; ++n) {
            std::vector<uint8_t> copy(frame.begin(), frame.end());
            auto header = handWrittenHeader(TransportRecord::video, uint32_t(copy.size()), n);
            writeRecord(input.get(), header, copy);
        }
        elapsed = std::chrono::steady_clock::now() - begin;
        input = {};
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
                                       {"copying pipe", [&] { return throughCopyingPipe(frame, records); }},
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
    const double speed = measured.printRatio("transport", "copying pipe", RatioOf::speed);
    measured.printRatio("transport", "plain pipe", RatioOf::speed);
    const auto cpuPerMebibyte = [&](const char* name) { return measured.cpu(name).median * 1000 / mebibytes; };
    std::printf("  CPU of both sides per MiB: transport %.3f ms, copying pipe %.3f ms, plain pipe %.3f ms (medians)\n",
                cpuPerMebibyte("transport"), cpuPerMebibyte("copying pipe"), cpuPerMebibyte("plain pipe"));
    const double cpu = cpuPerMebibyte("transport") / cpuPerMebibyte("copying pipe");
    std::printf(
        "  the transport at %.3fx the copying pipe's throughput (goal at least 0.95x) and %.3fx its CPU "
        "(goal at most 1.5x); %.3fx the plain pipe's CPU\n",
        speed, cpu, cpuPerMebibyte("transport") / cpuPerMebibyte("plain pipe"));
    return 0;
}
