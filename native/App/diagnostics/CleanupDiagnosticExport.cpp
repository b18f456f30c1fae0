#include "native/App/diagnostics/CleanupDiagnosticExport.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "native/App/diagnostics/CleanupObservationDiagnostic.h"
#include "platform/encoding/JsonWriter.h"

namespace vantoro::CleanupDiagnosticExport {
namespace {

using Json = nlohmann::json;

constexpr double kMagnitudeLimit = 1'000'000'000;
const std::set<std::string> kCaptureMembers{"format", "generation", "lifecycle", "records"};
constexpr std::array<const char*, 12> kNumeric{"format",       "errorCode",          "generation",      "physicalDisplay",
                                               "ownedSurface", "nativeRestorePhase", "physicalMirrors", "physicalMode",
                                               "logicalWidth", "logicalHeight",      "pixelWidth",      "pixelHeight"};
constexpr std::array<const char*, 3> kOtherRequired{"stage", "failureKind", "ownedAdapterRetained"};

bool holdsAll(const Json& cleanup) {
    const auto present = [&](const char* name) { return cleanup.contains(name); };
    return std::all_of(kNumeric.begin(), kNumeric.end(), present) &&
           std::all_of(kOtherRequired.begin(), kOtherRequired.end(), present);
}

bool allowedName(const std::string& name) {
    const auto named = [&](const char* candidate) { return name == candidate; };
    return std::any_of(kNumeric.begin(), kNumeric.end(), named) ||
           std::any_of(kOtherRequired.begin(), kOtherRequired.end(), named) ||
           CleanupObservationDiagnostic::fields().contains(name);
}

template <size_t N>
bool oneOf(const Json& value, const std::array<std::string_view, N>& texts) {
    return value.is_string() && std::find(texts.begin(), texts.end(), value.get<std::string>()) != texts.end();
}

bool formatOne(const Json& value) {
    return (value.is_number_integer() || value.is_number_unsigned()) && value.get<int64_t>() == 1;
}

bool numericWithinRange(const Json& cleanup, const char* name) {
    const Json& value = cleanup.at(name);
    if (!value.is_number()) return false;
    const double read = value.get<double>();
    if (!std::isfinite(read)) return false;
    return std::string_view(name) == "errorCode" || std::fabs(read) <= kMagnitudeLimit;
}

}  // namespace

const char* Failure::what() const noexcept {
    return value_ == Case::invalid ? "The diagnostic export is not valid." : "The diagnostic export is too large.";
}

bool validCleanup(const Json& cleanup) {
    if (!cleanup.is_object() || !holdsAll(cleanup)) return false;
    for (const auto& [name, value] : cleanup.items()) {
        if (!allowedName(name)) return false;
    }
    return CleanupObservationDiagnostic::validFields(cleanup) && formatOne(cleanup.at("format")) &&
           oneOf(cleanup.at("stage"), stages) && oneOf(cleanup.at("failureKind"), kinds) &&
           cleanup.at("ownedAdapterRetained").is_boolean() &&
           std::all_of(kNumeric.begin(), kNumeric.end(), [&](const char* name) { return numericWithinRange(cleanup, name); });
}

std::string combine(std::string_view capture, const std::optional<Json>& cleanup) {
    if (capture.size() > byteLimit) throw Failure(Failure::Case::invalid);
    Json body = Json::parse(capture);
    if (!body.is_object()) throw Failure(Failure::Case::invalid);
    for (const auto& [name, value] : body.items()) {
        if (!kCaptureMembers.contains(name)) throw Failure(Failure::Case::invalid);
    }
    if (cleanup) {
        if (!validCleanup(*cleanup)) throw Failure(Failure::Case::invalid);
        body["cleanup"] = *cleanup;
    }
    std::string bytes = platform::JsonWriter::canonical(body);
    if (bytes.size() > byteLimit) throw Failure(Failure::Case::bound);
    return bytes;
}

}  // namespace vantoro::CleanupDiagnosticExport
