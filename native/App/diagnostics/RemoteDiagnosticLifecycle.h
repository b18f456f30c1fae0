#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "native/App/diagnostics/RemoteDiagnosticOutbox.h"

namespace vantoro {

// The run lifecycle files of one paired device: a "started" marker when a
// run's reporting begins, "ended" when it ends cleanly, and "reported" once a
// later run has stored the unexpected-exit report of a run that never ended.
// The files follow the outbox's name rule and write-once discipline.
class RemoteDiagnosticLifecycle {
public:
    // The content of a started file.
    struct Marker {
        std::string id;
        int32_t pid = 0;
        uint64_t birth = 0;  // the process's start time, microseconds since 1970
        int64_t at = 0;      // when the run's reporting began, milliseconds since 1970
        std::string appVersion;

        bool operator==(const Marker&) const = default;
        // A canonical upper-case identifier, a positive pid, a birth, `at`
        // not negative, a three-part version.
        bool valid() const;
        nlohmann::json json() const;
        static Marker decode(const nlohmann::json& value);
    };
    // The content of an ended or reported file: the identifier it closes.
    struct Finish {
        std::string id;

        nlohmann::json json() const;
        static Finish decode(const nlohmann::json& value);
    };
    // Whether the process (pid, birth) is proven gone.
    using IsGone = std::function<bool(int32_t pid, uint64_t birth)>;

    // Opens or creates the lifecycle directory; the outbox's failures.
    explicit RemoteDiagnosticLifecycle(std::filesystem::path directory);

    // Writes the started file of a valid marker; invalid, and the write's failures.
    void begin(const Marker& marker) const;
    // Writes the ended file of a marker this run began: its started file must
    // hold exactly the marker's encoding, else invalid and nothing is written.
    void finish(const Marker& marker) const;
    // Stores one unexpected-exit report in `outbox` for every open marker
    // whose process `isGone` proves gone, then marks it reported. Unsound
    // markers and closing files are counted in heldRecords and left alone,
    // and so is a marker whose report name already holds an unsound report
    // (no reported file is written for it). Any other failure to store or
    // mark ends the scan.
    void reportUnclean(const RemoteDiagnosticOutbox& outbox, const IsGone& isGone);
    // Two observations of the process table, one after the other, both
    // finding no process with that pid, or one that began at another time.
    // A failed query, an unreadable start time or a living process is not proof.
    static bool ownerDefinitelyGone(int32_t pid, uint64_t birth);
    // The reporter's test: a process other than this one, with a start
    // time, proven gone.
    static bool earlierRunGone(int32_t pid, uint64_t birth);

    int heldRecords() const { return heldRecords_; }
    const RemoteDiagnosticOutbox& files() const { return files_; }

    static std::string startedName(const std::string& id) { return "started-" + id + ".json"; }
    static std::string endedName(const std::string& id) { return "ended-" + id + ".json"; }
    static std::string reportedName(const std::string& id) { return "reported-" + id + ".json"; }

private:
    enum class Closing { absent, closes, unsound };
    Closing closing(const std::vector<std::string>& listed, const std::string& name, const std::string& id) const;

    RemoteDiagnosticOutbox files_;
    int heldRecords_ = 0;
};

}  // namespace vantoro
