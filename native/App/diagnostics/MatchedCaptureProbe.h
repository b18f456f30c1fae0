#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "native/App/diagnostics/DiagnosticFrame.h"
#include "native/App/diagnostics/MatchedProbeHostContext.h"
#include "native/App/media/MediaTime.h"
#include "native/App/media/NV12Frame.h"
#include "platform/files/FileDescriptor.h"

namespace vantoro {

// The matched-frame evidence of one capture probe run: up to four frames at
// least 0.9 s of submitted time apart, each kept as the exact picture handed
// to the encoder (a PNG), the encoder's access unit of that very frame, and a
// host context sampled right after; plus the context right after the start.
// `finish` ties them together in "matched-frames.json".
//
// Every file is created once in the evidence directory, exclusively, without
// following a link, mode 0600 and synced; no file exceeds 32 MiB and the
// directory never holds more than 128 MiB of what this probe wrote.
//
// Threads: `candidate` and `accepted` run on the capture's video queue,
// `encoded` on the encoder's output thread, the rest on the main thread; one
// mutex serialises them all, file writes included.
class MatchedCaptureProbe {
public:
    static constexpr const char* summaryName = "matched-frames.json";
    static constexpr size_t maxEntries = 4;
    static constexpr double minimumSpacingSeconds = 0.9;
    static constexpr int32_t maxImageSide = 4096;
    static constexpr int64_t maxFileBytes = 33'554'432;
    static constexpr int64_t maxTotalBytes = 134'217'728;

    // Creates `directory` (mode 0700, parents not created): throws
    // std::filesystem::filesystem_error when it exists or cannot be made.
    explicit MatchedCaptureProbe(const std::filesystem::path& directory);
    MatchedCaptureProbe(const MatchedCaptureProbe&) = delete;
    MatchedCaptureProbe& operator=(const MatchedCaptureProbe&) = delete;

    // A frame about to be encoded at `submitted`, the latest source sample
    // having been at `source`, with the frame information of both samples:
    // the new entry's index, or nothing when the probe is closed or full, a
    // time has no microsecond key, or the frame comes less than 0.9 s after
    // the last entry. A failed picture shows as "rawWriteFailed" in the
    // entry, a frame record that is not finite by its absence; nothing throws.
    std::optional<int64_t> candidate(const NV12Frame& frame, MediaTime source, MediaTime submitted, uint32_t sourceDisplay,
                                     const std::optional<DiagnosticFrame>& sourceFrame = std::nullopt,
                                     const std::optional<DiagnosticFrame>& submissionFrame = std::nullopt);
    // The encoder's answer for the frame submitted at `submitted`.
    void accepted(MediaTime submitted, bool taken);
    // One access unit of the encoder's output, stamped in microseconds; kept
    // once for the entry submitted at that time, ignored otherwise.
    void encoded(const std::vector<uint8_t>& accessUnit, int64_t ptsMicroseconds);
    // A host context for entry `index`, or without one the start's context;
    // an unusable context or an unknown index changes nothing.
    void context(const MatchedProbeHostContext& sampled, std::optional<int64_t> index);
    // Closes the probe for good and writes the summary once; throws
    // platform::DurableFileError when the write fails (the probe stays closed).
    void finish();
    // One of the composition diagnostic's seven evidence files; throws
    // platform::DurableFileError for another name, after `finish`, or when
    // the write fails.
    void storeCompositionArtifact(std::string_view bytes, const std::string& name);

    // A media time in whole microseconds (rounded half away from zero);
    // nothing for an invalid or non-finite time.
    static std::optional<int64_t> key(MediaTime time);
    // The picture as a PNG when both sides are at most 4,096 pixels.
    static std::optional<std::string> png(const NV12Frame& frame);
    // The picture as a PNG whatever its size (the composition screenshots,
    // which have the stream's configured size).
    static std::optional<std::string> pngOfAnySize(const NV12Frame& frame);

private:
    void write(std::string_view bytes, const std::string& name);
    nlohmann::json* entryAt(int64_t submittedMicroseconds);

    std::mutex lock_;
    platform::FileDescriptor directory_;
    std::vector<nlohmann::json> entries_;
    double last_;
    int64_t written_ = 0;
    bool closed_ = false;
    std::optional<MatchedProbeHostContext> startContext_;
};

}  // namespace vantoro
