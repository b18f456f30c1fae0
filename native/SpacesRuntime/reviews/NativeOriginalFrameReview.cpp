#include "native/SpacesRuntime/reviews/NativeOriginalFrameReview.h"

#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/SpacesRuntime/storage/RunPaths.h"
#include "native/SpacesRuntime/storage/SecureStorage.h"

namespace vantoro::NativeOriginalFrameReview {
namespace {

[[noreturn]] void unsafe() { throw JournalError(JournalError::Case::unsafeStorage); }

}  // namespace

platform::Uuid directoryID(const std::filesystem::path& directory) {
    const std::filesystem::path standard = RunPaths::standardized(std::filesystem::absolute(directory));
    const std::string name = standard.filename().string();
    const auto id = platform::Uuid::parse(name);
    if (!id || id->string() != name) unsafe();
    std::error_code error;
    const std::filesystem::path resolved = std::filesystem::canonical(standard, error);
    if (error || resolved != standard) unsafe();
    if (standard.parent_path().filename() != RunPaths::kRootName) unsafe();
    const auto status = SecureStorage::statNoFollow(standard);
    if (!status || !SecureStorage::isPrivateDirectory(*status)) unsafe();
    return *id;
}

Ledger source(std::string_view bytes) {
    platform::JsonFields::Json json = platform::JsonFields::parse(bytes);
    if (json.is_object()) json.erase("ownedDisplay");
    return Ledger::fromJson(json);
}

}  // namespace vantoro::NativeOriginalFrameReview
