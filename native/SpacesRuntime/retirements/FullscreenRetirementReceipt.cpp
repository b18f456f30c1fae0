#include "native/SpacesRuntime/retirements/FullscreenRetirementReceipt.h"

#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/SpacesRuntime/storage/SecureStorage.h"
#include "native/SpacesRuntime/storage/ReceiptFiles.h"

namespace vantoro {
namespace {

const std::vector<std::string>& commonKeys() {
    static const std::vector<std::string> keys = platform::JsonRecord::keys<NativeOwnedDisplayObservedRetirement::ReceiptFields>();
    return keys;
}

bool hasReceiptKeys(const platform::JsonFields::Json& json, bool withForeground) {
    if (!json.is_object() || json.size() != commonKeys().size() + (withForeground ? 1 : 0)) return false;
    if (withForeground && !json.contains("foreground")) return false;
    for (const auto& key : commonKeys()) {
        if (!json.contains(key)) return false;
    }
    return true;
}

}  // namespace

platform::JsonFields::OrderedJson FullscreenRetirementReceipt::toJson() const { return platform::JsonRecord::write(*this); }

FullscreenRetirementReceipt FullscreenRetirementReceipt::fromJson(const platform::JsonFields::Json& json) {
    return platform::JsonRecord::read<FullscreenRetirementReceipt>(json);
}

std::optional<std::pair<std::string, FullscreenRetirementReceipt>> FullscreenRetirementReceipt::readIfPresent(
    const std::filesystem::path& directory, const char* name, bool withForeground) {
    const auto file = directory / name;
    if (!SecureStorage::statNoFollow(file)) return std::nullopt;
    std::string bytes = ReceiptFiles::readStable(file);
    const platform::JsonFields::Json json = platform::JsonFields::parse(bytes);
    if (!hasReceiptKeys(json, withForeground)) throw JournalError(JournalError::Case::invalidProof);
    return std::make_pair(std::move(bytes), fromJson(json));
}

}  // namespace vantoro
