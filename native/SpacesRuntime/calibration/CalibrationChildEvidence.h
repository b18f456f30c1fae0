#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/encoding/JsonFields.h"

namespace vantoro {

// What the parent saw of one calibration child, for diagnosis: the process
// (and whether it runs this application's code), each stage line with the
// seconds since the launch, how it ended, and the passes the absence proof took.
struct CalibrationChildEvidence {
    struct Process {
        int32_t pid = 0;
        uint64_t birth = 0;
        // Empty when the child's executable could not be read.
        std::string executableSHA256;
        bool sameCode = false;
        bool operator==(const Process&) const = default;
    };
    struct Stage {
        std::string stage;
        double elapsedSeconds = 0;
        bool operator==(const Stage&) const = default;
    };
    // exited: with `status`; signalled: killed; notSeen: no end was observed.
    enum class ExitKind { notSeen, exited, signalled };
    struct Exit {
        ExitKind kind = ExitKind::notSeen;
        int status = 0;
        bool afterExitCommand = false;
        // Seconds from the launch until the end was seen.
        double elapsedSeconds = 0;
        bool operator==(const Exit&) const = default;
    };

    std::optional<Process> process;
    std::vector<Stage> stages;
    Exit exit;
    int absencePasses = 0;
    bool absenceProven = false;

    bool operator==(const CalibrationChildEvidence&) const = default;

    // The JSON object {"process", "stages", "exit", "absencePasses", "absenceProven"}.
    platform::JsonFields::Json toJson() const;
};

}  // namespace vantoro
