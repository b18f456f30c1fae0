#include "native/SpacesRuntime/FullscreenRetirementReceipt.h"

#include "native/SpacesRuntime/JournalError.h"
#include "native/SpacesRuntime/SecureStorage.h"

namespace vantoro {
namespace {

const std::vector<std::string>& commonKeys() {
    static const std::vector<std::string> keys = {"format",         "minimumReader",   "directoryID", "journalRun",  "pins",
                                                  "physicalUUID",   "reads",           "reviewerManifest", "reviewerSHA256",
                                                  "hostUUID",       "osBuild",         "reviewerPID", "local",       "disposition",
                                                  "historicalOutcome"};
    return keys;
}

bool hasReceiptKeys(const JsonFields::Json& json, bool withForeground) {
    if (!json.is_object() || json.size() != commonKeys().size() + (withForeground ? 1 : 0)) return false;
    if (withForeground && !json.contains("foreground")) return false;
    for (const auto& key : commonKeys()) {
        if (!json.contains(key)) return false;
    }
    return true;
}

}  // namespace

JsonFields::OrderedJson FullscreenRetirementReceipt::toJson() const {
    JsonFields::OrderedJson out;
    JsonFields::putOptional(out, "foreground", foreground, [](const auto& value) { return value.toJson(); });
    out["format"] = format;
    out["minimumReader"] = minimumReader;
    out["directoryID"] = JsonFields::uuidText(directoryID);
    out["journalRun"] = JsonFields::uuidText(journalRun);
    out["pins"] = JsonFields::object(pins);
    out["physicalUUID"] = physicalUUID;
    JsonFields::OrderedJson list = JsonFields::OrderedJson::array();
    for (const auto& read : reads) list.push_back(read.toJson());
    out["reads"] = std::move(list);
    out["reviewerManifest"] = JsonFields::base64(reviewerManifest);
    out["reviewerSHA256"] = reviewerSHA256;
    out["hostUUID"] = hostUUID;
    out["osBuild"] = osBuild;
    out["reviewerPID"] = reviewerPID;
    out["local"] = local.toJson();
    out["disposition"] = disposition;
    out["historicalOutcome"] = historicalOutcome;
    return out;
}

FullscreenRetirementReceipt FullscreenRetirementReceipt::fromJson(const JsonFields::Json& json) {
    using namespace JsonFields;
    FullscreenRetirementReceipt out;
    if (const Json* value = optional(json, "foreground")) out.foreground = FullscreenForeground::fromJson(*value);
    out.format = int64(required(json, "format"));
    out.minimumReader = int64(required(json, "minimumReader"));
    out.directoryID = uuid(required(json, "directoryID"));
    out.journalRun = uuid(required(json, "journalRun"));
    out.pins = stringMap(required(json, "pins"));
    out.physicalUUID = string(required(json, "physicalUUID"));
    for (const auto& element : array(required(json, "reads"), "reads")) {
        out.reads.push_back(NativeOwnedDisplayObservedRetirement::Observation::fromJson(element));
    }
    out.reviewerManifest = bytes(required(json, "reviewerManifest"));
    out.reviewerSHA256 = string(required(json, "reviewerSHA256"));
    out.hostUUID = string(required(json, "hostUUID"));
    out.osBuild = string(required(json, "osBuild"));
    out.reviewerPID = int32(required(json, "reviewerPID"));
    out.local = LocalSpaceAuthority::fromJson(required(json, "local"));
    out.disposition = string(required(json, "disposition"));
    out.historicalOutcome = string(required(json, "historicalOutcome"));
    return out;
}

std::optional<std::pair<std::string, FullscreenRetirementReceipt>> FullscreenRetirementReceipt::readIfPresent(
    const std::filesystem::path& directory, const char* name, bool withForeground) {
    const auto file = directory / name;
    if (!SecureStorage::statNoFollow(file)) return std::nullopt;
    std::string bytes = NativeOwnedDisplayObservedRetirement::readFile(file);
    const JsonFields::Json json = JsonFields::parse(bytes);
    if (!hasReceiptKeys(json, withForeground)) throw JournalError(JournalError::Case::invalidProof);
    return std::make_pair(std::move(bytes), fromJson(json));
}

}  // namespace vantoro
