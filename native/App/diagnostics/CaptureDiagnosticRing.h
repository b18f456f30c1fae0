#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "native/App/diagnostics/DiagnosticContext.h"
#include "native/App/diagnostics/DiagnosticExport.h"
#include "native/App/diagnostics/DiagnosticFrame.h"
#include "native/App/diagnostics/DiagnosticRecord.h"

namespace vantoro {

// The last 32 numeric records of the running capture, in memory only, at
// most one every half second, each pairing a frame with the context sampled
// last. A stop may keep them so the owner can still save them; the only way
// out is `exportLocally()`. One lock guards everything and nothing is called
// out while it is held, so the video queue, the context sampler and the main
// thread may call in any order.
class CaptureDiagnosticRing {
public:
    static constexpr size_t capacity = 32;
    static constexpr double minimumSpacing = 0.5;
    static constexpr size_t exportLimit = 65'536;

    // The local switch: forgets every record (kept ones too) and the capture
    // being collected, even when the value does not change.
    void setEnabledLocally(bool on);
    // A new capture of generation `generation` begins (the switch aside):
    // the previous capture's kept records are dropped.
    void beginCapture(int64_t generation);
    bool collecting() const;
    // Installs `context`, sampled for `source`, when the switch is on, a
    // capture of its generation is being collected and it is finite.
    void publish(const DiagnosticContext& context, const void* source);
    // Stores `frame` from `source` at uptime `time` when it fits the
    // published context and comes at least half a second after the last one.
    bool append(const DiagnosticFrame& frame, const void* source, double time);
    // The capture ends; `nextGeneration` follows it. With `retainLast` the
    // live records (when any) are kept for a later export.
    void endCapture(int64_t nextGeneration, bool retainLast);
    // Whether a stopped capture's records are kept.
    bool holdsRetainedRecords() const;
    // The export body, compact with sorted keys. Throws
    // platform::FileWriteOutOfSpace above exportLimit bytes; the ring is
    // unchanged by a failed export.
    std::string exportLocally() const;

private:
    void resetLive();
    std::vector<DiagnosticRecord> liveRecords() const;

    mutable std::mutex lock_;
    bool enabled_ = false;
    std::optional<int64_t> captureGeneration_;
    int64_t lifecycle_ = DiagnosticExport::idle;
    std::optional<DiagnosticContext> context_;
    std::optional<const void*> contextSource_;
    std::array<std::optional<DiagnosticRecord>, capacity> slots_;
    size_t cursor_ = 0;
    size_t count_ = 0;
    std::optional<double> lastTime_;
    std::vector<DiagnosticRecord> retainedRecords_;
    std::optional<int64_t> retainedGeneration_;
};

}  // namespace vantoro
