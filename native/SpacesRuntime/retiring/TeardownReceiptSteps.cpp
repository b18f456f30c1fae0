#include "native/SpacesRuntime/retiring/TeardownReceiptSteps.h"

#include "native/SpacesRuntime/NativeFullscreenTeardownJournal.h"
#include "native/SpacesRuntime/storage/RunPaths.h"
#include "native/SpacesRuntime/storage/SecureStorage.h"
#include "platform/encoding/Sha256.h"
#include "platform/encoding/Uuid.h"

namespace vantoro::TeardownReceiptSteps {
namespace {

using Case = JournalError::Case;

void require(bool condition, Case failure = Case::invalidProof) { JournalError::require(condition, failure); }

}  // namespace

void requireRunDirectory(const std::filesystem::path& directory) {
    const auto root = RunPaths::root();
    const auto standardized = RunPaths::standardized(directory);
    require(RunPaths::sameLocation(standardized.parent_path(), RunPaths::standardized(root)), Case::unsafeStorage);
    require(platform::Uuid::parse(standardized.filename().string()).has_value(), Case::unsafeStorage);
    NativeFullscreenTeardownJournal::validateStorageDirectory(directory);
}

NativeQualifiedStickyProvider::Host requireHostPins(const NativeFullscreenTeardownBinding& binding,
                                                    const std::string& originalSourceSHA256,
                                                    const std::string& reviewerSourceSHA256) {
    auto host = NativeQualifiedStickyProvider::currentHost();
    require(platform::Sha256::isDigest(originalSourceSHA256) && platform::Sha256::isDigest(reviewerSourceSHA256));
    require(binding.sourceSHA256 == originalSourceSHA256 && binding.osBuild == host.osBuild &&
            reviewerSourceSHA256 == host.nativeSourceSHA256);
    return host;
}

void requireSameReviewer(const std::string& reviewerSourceSHA256) {
    require(NativeQualifiedStickyProvider::currentHost().nativeSourceSHA256 == reviewerSourceSHA256);
}

void requireJournalUnchanged(const std::filesystem::path& directory, std::string_view pinned, JournalError::Case failure) {
    const auto current = NativeFullscreenTeardownJournal::read(directory / NativeFullscreenTeardownJournal::kFileName);
    require(current && *current == pinned, failure);
}

void createReceipt(const std::filesystem::path& file, std::string_view bytes) {
    require(bytes.size() <= NativeFullscreenTeardownJournal::kSizeLimit, Case::bound);
    SecureStorage::CreateFailures failures;
    failures.create = Case::durability;
    failures.write = Case::durability;
    failures.directory = Case::durability;
    SecureStorage::createOnce(file, bytes, failures);
}

}  // namespace vantoro::TeardownReceiptSteps
