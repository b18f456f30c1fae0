#include "native/SpacesRuntime/RunRetirementReceipts.h"

#include "native/SpacesRuntime/JournalError.h"
#include "native/SpacesRuntime/SecureStorage.h"

namespace vantoro::RunRetirementReceipts {

const char* fileName(Kind kind) {
    switch (kind) {
        case Kind::automaticTeardown: return "native-fullscreen-automatic-retirement.json";
        case Kind::sourceEnded: return "native-fullscreen-source-ended-retirement.json";
        case Kind::split: return "native-fullscreen-split-observed-retirement.json";
        case Kind::normalization: return "native-fullscreen-normalize-observed.json";
        case Kind::ownedDisplayObserved: return "owned-display-observed-retirement.json";
        case Kind::ownerArrangement: return "owner-current-arrangement-retirement.json";
    }
    return "";
}

bool completed(Kind kind, const std::filesystem::path& directory, const std::optional<std::string>&) {
    if (!SecureStorage::statNoFollow(directory / fileName(kind))) return false;
    // A receipt this build cannot judge keeps the hold (see the header).
    throw JournalError(JournalError::Case::unresolved);
}

}  // namespace vantoro::RunRetirementReceipts
