#include "native/SpacesRuntime/NativeFullscreenTeardownLedger.h"

#include <algorithm>

#include "native/SpacesRuntime/DecodingError.h"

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

Stage stageFromJson(const JsonFields::Json& json) {
    const std::string text = JsonFields::string(json);
    for (const Stage stage : {Stage::normalize, Stage::split, Stage::release}) {
        if (text == stageText(stage)) return stage;
    }
    throw DecodingError("A teardown stage is not known.");
}

Outcome outcomeFromJson(const JsonFields::Json& json) {
    const std::string text = JsonFields::string(json);
    if (text == "unknown") return Outcome::unknown;
    if (text == "confirmed") return Outcome::confirmed;
    throw DecodingError("A teardown outcome is not known.");
}

}  // namespace

JsonFields::OrderedJson NativeFullscreenTeardownLedger::Entry::toJson() const {
    JsonFields::OrderedJson out;
    out["stage"] = stageText(stage);
    out["outcome"] = outcome == Outcome::unknown ? "unknown" : "confirmed";
    JsonFields::putOptional(out, "postimage", postimage, [](const auto& bytes) { return JsonFields::base64(bytes); });
    return out;
}

NativeFullscreenTeardownLedger::Entry NativeFullscreenTeardownLedger::Entry::fromJson(const JsonFields::Json& json) {
    using namespace JsonFields;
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

JsonFields::OrderedJson NativeFullscreenTeardownLedger::toJson() const {
    JsonFields::OrderedJson out;
    out["format"] = format;
    out["binding"] = binding.toJson();
    JsonFields::OrderedJson list = JsonFields::OrderedJson::array();
    for (const auto& entry : entries) list.push_back(entry.toJson());
    out["entries"] = std::move(list);
    out["held"] = held;
    out["verified"] = verified;
    JsonFields::putOptional(out, "minimumReader", minimumReader, [](int64_t value) { return value; });
    JsonFields::putOptional(out, "finalVerification", finalVerification, [](const auto& value) { return value.toJson(); });
    JsonFields::putOptional(out, "displayOnlyNavigation", displayOnlyNavigation, [](const auto& value) { return value.toJson(); });
    return out;
}

NativeFullscreenTeardownLedger NativeFullscreenTeardownLedger::fromJson(const JsonFields::Json& json) {
    using namespace JsonFields;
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
