#include "native/SpacesRuntime/NativeFullscreenAutomaticRetirement.h"

#include "native/SpacesRuntime/JournalError.h"
#include "native/SpacesRuntime/SecureStorage.h"
#include "platform/Uuid.h"

namespace vantoro::NativeFullscreenAutomaticRetirement {

bool isPendingName(std::string_view name) {
    return name.starts_with(kPendingPrefix) && platform::Uuid::parse(name.substr(kPendingPrefix.size())).has_value();
}

void validatePendingFiles(const std::filesystem::path& directory) {
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        const std::string name = entry.path().filename().string();
        if (!isPendingName(name)) continue;
        if (!SecureStorage::read(entry.path(), SecureStorage::kReceiptRead)) throw JournalError(JournalError::Case::unsafeStorage);
    }
}

}  // namespace vantoro::NativeFullscreenAutomaticRetirement
