#include "native/SpacesRuntime/ledger/NativeFullscreenTeardownLedger.h"

#include <algorithm>

#include "platform/encoding/DecodingError.h"

namespace vantoro {
namespace {

using Stage = NativeFullscreenTeardownLedger::Stage;
using Outcome = NativeFullscreenTeardownLedger::Outcome;

const char* stageText(Stage stage) {
    switch (stage) {
        case Stage::normalize: return "normalize";
        case Stage::split: return "split";
        case Stage::release: return "release";
    }
    return "";
}

Stage stageFromJson(const platform::JsonFields::Json& json) {
    const std::string text = platform::JsonFields::string(json);
    for (const Stage stage : {Stage::normalize, Stage::split, Stage::release}) {
        if (text == stageText(stage)) return stage;
    }
    throw platform::DecodingError("A teardown stage is not known.");
}

Outcome outcomeFromJson(const platform::JsonFields::Json& json) {
    const std::string text = platform::JsonFields::string(json);
    if (text == "unknown") return Outcome::unknown;
    if (text == "confirmed") return Outcome::confirmed;
    throw platform::DecodingError("A teardown outcome is not known.");
}

}  // namespace

platform::JsonFields::OrderedJson NativeFullscreenTeardownLedger::Entry::toJson() const {
    platform::JsonFields::OrderedJson out;
    out["stage"] = stageText(stage);
    out["outcome"] = outcome == Outcome::unknown ? "unknown" : "confirmed";
    platform::JsonFields::putOptional(out, "postimage", postimage, [](const auto& bytes) { return platform::JsonFields::base64(bytes); });
    return out;
}

NativeFullscreenTeardownLedger::Entry NativeFullscreenTeardownLedger::Entry::fromJson(const platform::JsonFields::Json& json) {
    using namespace platform::JsonFields;
    Entry out;
    out.stage = stageFromJson(required(json, "stage"));
    out.outcome = outcomeFromJson(required(json, "outcome"));
    if (const Json* value = optional(json, "postimage")) out.postimage = bytes(*value);
    return out;
}

bool NativeFullscreenTeardownLedger::anyUnknown() const {
    return std::any_of(entries.begin(), entries.end(), [](const Entry& entry) { return entry.outcome == Outcome::unknown; });
}

bool NativeFullscreenTeardownLedger::hasEntries(std::initializer_list<std::pair<Stage, Outcome>> expected) const {
    return std::equal(entries.begin(), entries.end(), expected.begin(), expected.end(),
                      [](const Entry& entry, const auto& pair) { return entry.stage == pair.first && entry.outcome == pair.second; });
}

platform::JsonFields::OrderedJson NativeFullscreenTeardownLedger::toJson() const {
    platform::JsonFields::OrderedJson out;
    out["format"] = format;
    out["binding"] = binding.toJson();
    platform::JsonFields::OrderedJson list = platform::JsonFields::OrderedJson::array();
    for (const auto& entry : entries) list.push_back(entry.toJson());
    out["entries"] = std::move(list);
    out["held"] = held;
    out["verified"] = verified;
    platform::JsonFields::putOptional(out, "minimumReader", minimumReader, [](int64_t value) { return value; });
    platform::JsonFields::putOptional(out, "finalVerification", finalVerification, [](const auto& value) { return value.toJson(); });
    platform::JsonFields::putOptional(out, "displayOnlyNavigation", displayOnlyNavigation, [](const auto& value) { return value.toJson(); });
    return out;
}

NativeFullscreenTeardownLedger NativeFullscreenTeardownLedger::fromJson(const platform::JsonFields::Json& json) {
    using namespace platform::JsonFields;
    object(json, "The teardown ledger");
    NativeFullscreenTeardownLedger out;
    out.format = int64(required(json, "format"));
    out.binding = NativeFullscreenTeardownBinding::fromJson(required(json, "binding"));
    for (const auto& element : array(required(json, "entries"), "entries")) out.entries.push_back(Entry::fromJson(element));
    out.held = boolean(required(json, "held"));
    out.verified = boolean(required(json, "verified"));
    if (const Json* value = optional(json, "minimumReader")) out.minimumReader = int64(*value);
    if (const Json* value = optional(json, "finalVerification")) out.finalVerification = NativeFullscreenFinalVerification::fromJson(*value);
    if (const Json* value = optional(json, "displayOnlyNavigation")) {
        out.displayOnlyNavigation = NativeFullscreenCleanupNavigation::fromJson(*value);
    }
    return out;
}

}  // namespace vantoro
