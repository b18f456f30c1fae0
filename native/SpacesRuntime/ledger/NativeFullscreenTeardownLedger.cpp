#include "native/SpacesRuntime/ledger/NativeFullscreenTeardownLedger.h"

#include <algorithm>

#include "platform/encoding/DecodingError.h"

namespace vantoro {
using Stage = NativeFullscreenTeardownLedger::Stage;
using Outcome = NativeFullscreenTeardownLedger::Outcome;

const char* NativeFullscreenTeardownLedger::stageText(Stage stage) {
    switch (stage) {
        case Stage::normalize: return "normalize";
        case Stage::split: return "split";
        case Stage::release: return "release";
    }
    return "";
}

const char* NativeFullscreenTeardownLedger::outcomeText(Outcome outcome) {
    return outcome == Outcome::unknown ? "unknown" : "confirmed";
}

Stage NativeFullscreenTeardownLedger::stageFromJson(const platform::JsonFields::Json& json) {
    const std::string text = platform::JsonFields::string(json);
    for (const Stage stage : {Stage::normalize, Stage::split, Stage::release}) {
        if (text == stageText(stage)) return stage;
    }
    throw platform::DecodingError("A teardown stage is not known.");
}

Outcome NativeFullscreenTeardownLedger::outcomeFromJson(const platform::JsonFields::Json& json) {
    const std::string text = platform::JsonFields::string(json);
    if (text == "unknown") return Outcome::unknown;
    if (text == "confirmed") return Outcome::confirmed;
    throw platform::DecodingError("A teardown outcome is not known.");
}

platform::JsonFields::OrderedJson NativeFullscreenTeardownLedger::Entry::toJson() const { return platform::JsonRecord::write(*this); }

NativeFullscreenTeardownLedger::Entry NativeFullscreenTeardownLedger::Entry::fromJson(const platform::JsonFields::Json& json) {
    return platform::JsonRecord::read<Entry>(json);
}

bool NativeFullscreenTeardownLedger::anyUnknown() const {
    return std::any_of(entries.begin(), entries.end(), [](const Entry& entry) { return entry.outcome == Outcome::unknown; });
}

bool NativeFullscreenTeardownLedger::hasEntries(std::initializer_list<std::pair<Stage, Outcome>> expected) const {
    return std::equal(entries.begin(), entries.end(), expected.begin(), expected.end(),
                      [](const Entry& entry, const auto& pair) { return entry.stage == pair.first && entry.outcome == pair.second; });
}

platform::JsonFields::OrderedJson NativeFullscreenTeardownLedger::toJson() const { return platform::JsonRecord::write(*this); }

NativeFullscreenTeardownLedger NativeFullscreenTeardownLedger::fromJson(const platform::JsonFields::Json& json) {
    platform::JsonFields::object(json, "The teardown ledger");
    return platform::JsonRecord::read<NativeFullscreenTeardownLedger>(json);
}

}  // namespace vantoro
