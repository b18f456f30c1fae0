#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "native/App/diagnostics/RemoteDiagnosticIncident.h"
#include "native/App/pairing/HostConfiguration.h"

// The operator's check that the paired website accepts this Mac's diagnostic
// reports: one fixed, harmless report under an identifier the operator
// chooses, claimed once in a directory of its own, recorded before it is sent
// and its acceptance recorded after, so that no identifier is ever sent twice
// without the operator knowing. Never touches the application's own outbox.
namespace vantoro::AdminDiagnosticProbe {

constexpr const char* option = "--probe-admin-diagnostics";
constexpr const char* rootName = "VantoroAdminDiagnosticProbe";
constexpr const char* diagnosticsPath = "/api/device/diagnostics";

class Failure : public std::runtime_error {
public:
    enum class Case {
        // Bad arguments, no usable pairing, an invalid report, a root that
        // cannot be opened, or a reply that is no plain acceptance.
        refused,
        // The identifier was claimed before, by any earlier run.
        held,
        // The claim could not be made durable.
        durability,
    };
    explicit Failure(Case failureCase);
    Case failureCase() const { return case_; }

private:
    Case case_;
};

// What is written before the report is sent.
struct Intent {
    RemoteDiagnosticIncident report;
    std::string deviceSHA256;  // of the saved device id's bytes, lower-case hex

    nlohmann::json json() const;
};

// Posts a report body for a pairing and answers the website's reply object;
// any error is passed on. Called off the main thread.
using Send = std::function<nlohmann::ordered_json(const HostConfiguration& pairing, const nlohmann::ordered_json& body)>;

// The identifier of exactly {executable, option, upper-case canonical UUID};
// refused otherwise.
std::string parse(const std::vector<std::string>& arguments);

// The fixed report: type "capture", stage 900, code 1, no trail.
RemoteDiagnosticIncident report(const std::string& id, const std::string& version, int64_t at);

// Claims "probe-<id>" under `directory`, writes the intent, sends the report
// and writes the acceptance; answers the website's "duplicate". Throws
// Failure (refused for a pairing of another website or without a device id,
// an invalid report or an unopenable root; held when the identifier was
// claimed before; durability when the claim cannot be synced), the outbox's
// errors, and whatever `send` throws. Nothing written is ever removed.
bool perform(const std::string& id, const std::string& version, int64_t at, const HostConfiguration& config,
             const std::filesystem::path& directory, const Send& send);

// The mode: parses, loads the saved pairing without any prompt, performs
// with the signed post to the pairing's website, prints the outcome line and
// answers 0; any failure prints the one refusal sentence and answers 1. Runs
// off the main thread, which must serve its event loop meanwhile.
int run(const std::vector<std::string>& arguments);

}  // namespace vantoro::AdminDiagnosticProbe
