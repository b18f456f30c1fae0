#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace vantoro {

// Counts of what happened to the capture's samples on their way to the
// encoder ("pipeline_" and the event's name), kept only while enabled.
class CapturePipelineEvidence {
public:
    static constexpr const char* prefix = "pipeline_";

    void setEnabled(bool enabled);
    void note(std::string_view event);
    // The counters, by their full names.
    std::map<std::string, int64_t> counters() const;
    int64_t count(std::string_view event) const;

private:
    mutable std::mutex lock_;
    bool enabled_ = false;
    std::map<std::string, int64_t, std::less<>> counters_;
};

}  // namespace vantoro
