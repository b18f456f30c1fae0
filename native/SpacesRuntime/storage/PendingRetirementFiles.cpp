#include "native/SpacesRuntime/storage/PendingRetirementFiles.h"

#include <string>

#include "native/SpacesRuntime/storage/ReceiptFiles.h"
#include "platform/encoding/Uuid.h"

namespace vantoro::PendingRetirementFiles {

bool isName(std::string_view name) {
    return name.starts_with(kPrefix) && platform::Uuid::parse(name.substr(kPrefix.size())).has_value();
}

void validateAll(const std::filesystem::path& directory) {
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        const std::string name = entry.path().filename().string();
        if (isName(name)) ReceiptFiles::readStable(entry.path());
    }
}

}  // namespace vantoro::PendingRetirementFiles
