#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "native/App/diagnostics/RemoteDiagnosticIncident.h"

namespace vantoro {

// A directory of write-once JSON files, each published whole: the reports
// that wait for the website, each with the receipt of its acceptance beside it once accepted;
// the same store keeps the run lifecycle files. Nothing here deletes,
// replaces or repairs a file: an unsound one is counted as held and left for
// local review. No lock: one drain at a time (`draining`), and storing only
// creates new files, so a store beside a drain is safe.
class RemoteDiagnosticOutbox {
public:
    static constexpr size_t fileLimit = 16'384;
    static constexpr int batchLimit = 100;

    class Failure : public std::runtime_error {
    public:
        enum class Case {
            // A directory or file fails its owner, type, mode, link or size
            // check, cannot be opened, or breaks the name rule on reading.
            unsafe,
            // Bad input: a name or size to write, an invalid record, a limit
            // or time out of range, stored bytes that differ from the report accepted.
            invalid,
            // The name already holds other bytes, or cannot be created.
            conflict,
            // Writing or syncing failed.
            durability,
        };
        Failure(Case failureCase, const std::string& detail);
        Case failureCase() const { return case_; }

    private:
        Case case_;
    };

    // The website's acceptance of one report.
    struct Receipt {
        std::string reportId;
        int64_t acceptedAt = 0;

        bool operator==(const Receipt&) const = default;
        nlohmann::json json() const;
        // Both keys with their types, others ignored; a DecodingError otherwise.
        static Receipt decode(const nlohmann::json& value);
    };

    // Opens `directory`, creating it (0700, parent must exist) when missing;
    // unsafe when it is not a private directory of this user. A failure to
    // create it passes through as the system's error.
    explicit RemoteDiagnosticOutbox(std::filesystem::path directory);

    const std::filesystem::path& directory() const { return directory_; }

    // Compact JSON with the keys of every object sorted: the stored form,
    // and the form stored bytes are compared with.
    static std::string encoded(const nlohmann::json& value);
    // "<report|accepted|started|ended|reported>-<36 of 0-9A-F->.json"
    static bool validName(const std::string& name);

    // Publishes `name` once (0600) with `data`: staged beside the directory,
    // synced and moved to the name only while it is free, so the name holds
    // all of `data` or nothing whatever happens to the writer. An existing
    // file with the same bytes is accepted, other bytes are conflict.
    // invalid, unsafe, conflict, durability.
    void write(const std::string& data, const std::string& name) const;
    // Whether the report's name is taken by a file that is not exactly its
    // encoding (untrusted, empty, cut or other bytes, as an interrupted write
    // of an earlier build could leave). unsafe for an untrusted directory; a
    // read error passes through.
    bool holdsOtherReport(const RemoteDiagnosticIncident& incident) const;
    // The bytes of one trusted file (a private regular file of this user,
    // one link, 1...fileLimit bytes). unsafe; a read error passes through.
    std::string read(const std::string& name) const;
    // Stores a valid report as "report-<reportId>.json"; invalid otherwise.
    void enqueue(const RemoteDiagnosticIncident& incident) const;
    // The reports without a sound receipt, failure reports before session
    // snapshots, each by time, then by name; at most `limit` (1...batchLimit).
    // Every unsound report or receipt is counted in heldRecords, including a
    // report whose bytes are not the canonical encoding: it could never be
    // accepted, so offering it would stop every drain at it.
    std::vector<RemoteDiagnosticIncident> pending(int limit);
    // Writes the receipt of a stored report, whose bytes must be exactly
    // those of `incident`. invalid, and what read and write raise.
    void accept(const RemoteDiagnosticIncident& incident, int64_t at) const;

    // Set and cleared by the drain that works on this outbox.
    std::atomic<bool> draining = false;
    // Unsound records met by the last scan.
    int heldRecords() const { return heldRecords_; }

    // The names in the directory, ascending; a listing error passes through.
    std::vector<std::string> names() const;
    static std::string reportName(const std::string& reportId);
    static std::string receiptName(const std::string& reportId);

private:
    std::optional<RemoteDiagnosticIncident> readReport(const std::string& name) const;
    bool soundReceipt(const std::string& reportId) const;

    std::filesystem::path directory_;
    int heldRecords_ = 0;
};

}  // namespace vantoro
