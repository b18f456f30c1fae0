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
    writeFields(out);
    return out;
}

FullscreenRetirementReceipt FullscreenRetirementReceipt::fromJson(const JsonFields::Json& json) {
    FullscreenRetirementReceipt out;
    if (const JsonFields::Json* value = JsonFields::optional(json, "foreground")) out.foreground = FullscreenForeground::fromJson(*value);
    out.readFields(json);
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
