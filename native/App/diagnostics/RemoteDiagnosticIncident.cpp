#include "native/App/diagnostics/RemoteDiagnosticIncident.h"

#include <array>
#include <cmath>
#include <optional>
#include <tuple>
#include <utility>

#include "native/App/diagnostics/CapturePipelineEvidence.h"
#include "native/App/diagnostics/NumericDiagnosticTrail.h"
#include "native/App/diagnostics/RemoteDiagnosticText.h"
#include "platform/encoding/JsonFields.h"

namespace vantoro {
namespace {

constexpr int64_t kBaseLimit = 1'000'000;
constexpr double kFilterLimit = 9'999'999'999'999.0;
constexpr std::array<const char*, 3> kTypes{"capture", "cleanup", "unexpected-exit"};
constexpr std::array<const char*, 11> kBaseNames{"lagDurationMs",
                                                 "stage",
                                                 "kind",
                                                 "code",
                                                 "origin",
                                                 "restorePhase",
                                                 "capcutAXFullscreen",
                                                 "capcutEntered",
                                                 "capcutUncertain",
                                                 "capcutPendingDesired",
                                                 "capcutOrdinary"};
constexpr const char* kPreservePhase = "preservePhase";
// The integer ranges of the cleanup observation, and two of this record alone.
constexpr std::array<std::tuple<const char*, int64_t, int64_t>, 7> kCleanupRanges{{{"cleanupPhase", 1, 3},
                                                                                   {"cleanupAXSite", 1, 6},
                                                                                   {"cleanupAXCheck", 1, 31},
                                                                                   {"cleanupAXUnavailableCount", 0, 40},
                                                                                   {"cleanupFrameObserved", 0, 1},
                                                                                   {"cleanupAuthorityFailure", 1, 5},
                                                                                   {"admissionGate", 1, 7}}};

std::optional<std::pair<int64_t, int64_t>> cleanupRange(const std::string& name) {
    for (const auto& [candidate, lowest, highest] : kCleanupRanges)
        if (name == candidate) return std::pair{lowest, highest};
    return std::nullopt;
}

bool knownType(const std::string& type) {
    for (const char* candidate : kTypes)
        if (type == candidate) return true;
    return false;
}

// The integer a loosely typed value stands for: a finite, integral number
// that is not a boolean, within the filter's bound.
std::optional<int64_t> integral(const nlohmann::json& value) {
    if (!value.is_number()) return std::nullopt;
    const double number = value.get<double>();
    if (!std::isfinite(number) || number != std::trunc(number) || std::fabs(number) > kFilterLimit) return std::nullopt;
    // An integer of the JSON keeps its exact value; a double is integral here.
    return value.is_number_float() ? static_cast<int64_t>(number) : value.get<int64_t>();
}

}  // namespace

const std::set<std::string>& RemoteDiagnosticIncident::allowList() {
    static const std::set<std::string> names = [] {
        std::set<std::string> all(kBaseNames.begin(), kBaseNames.end());
        all.insert(kPreservePhase);
        for (const auto& range : kCleanupRanges) all.insert(std::get<0>(range));
        const auto& pipeline = CapturePipelineEvidence::fields();
        all.insert(pipeline.begin(), pipeline.end());
        const auto& trail = NumericDiagnosticTrail::fields();
        all.insert(trail.begin(), trail.end());
        return all;
    }();
    return names;
}

bool RemoteDiagnosticIncident::validValue(const std::string& name, int64_t value) {
    if (const auto range = cleanupRange(name)) return value >= range->first && value <= range->second;
    if (NumericDiagnosticTrail::fields().contains(name)) return NumericDiagnosticTrail::validValue(name, value);
    if (name == kPreservePhase) return value >= 1 && value <= 20;
    if (CapturePipelineEvidence::fields().contains(name)) return value >= 0 && value <= CapturePipelineEvidence::countLimit;
    return value >= -kBaseLimit && value <= kBaseLimit;
}

bool RemoteDiagnosticIncident::valid() const {
    if (!RemoteDiagnosticText::canonicalIdentifier(reportId) || !knownType(type) || at < 0 || at > atLimit ||
        !RemoteDiagnosticText::validVersion(appVersion))
        return false;
    if (fields.size() > allowList().size()) return false;
    for (const auto& [name, value] : fields)
        if (!allowList().contains(name) || !validValue(name, value)) return false;
    return NumericDiagnosticTrail::validSnapshot(fields);
}

RemoteDiagnosticIncident::Fields RemoteDiagnosticIncident::filtered(const nlohmann::json& values) {
    Fields result;
    if (!values.is_object()) return result;
    for (const auto& name : allowList()) {
        const auto found = values.find(name);
        if (found == values.end()) continue;
        const auto value = integral(*found);
        if (value && validValue(name, *value)) result[name] = *value;
    }
    return result;
}

nlohmann::json RemoteDiagnosticIncident::body() const {
    nlohmann::json fieldsObject = nlohmann::json::object();
    for (const auto& [name, value] : fields) fieldsObject[name] = value;
    return {{"reportId", reportId}, {"type", type}, {"at", at}, {"appVersion", appVersion}, {"fields", fieldsObject}};
}

RemoteDiagnosticIncident RemoteDiagnosticIncident::decode(const nlohmann::json& value) {
    namespace Json = platform::JsonFields;
    const auto& object = Json::object(value, "diagnostic report");
    return {Json::string(Json::required(object, "reportId")), Json::string(Json::required(object, "type")),
            Json::int64(Json::required(object, "at")), Json::string(Json::required(object, "appVersion")),
            Json::int64Map(Json::required(object, "fields"))};
}

}  // namespace vantoro
