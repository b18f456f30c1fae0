#include "native/SpacesRuntime/NativePartialFrameRestoreReview.h"

#include <sys/stat.h>

#include <cerrno>

#include "native/SpacesRuntime/JournalError.h"
#include "native/SpacesRuntime/NativeDesktopVisitReview.h"
#include "native/SpacesRuntime/ReceiptFiles.h"
#include "native/SpacesRuntime/SecureStorage.h"

namespace vantoro::NativePartialFrameRestoreReview {

bool requiresHold(const std::filesystem::path& directory) {
    const auto receipt = directory / kReceiptName;
    struct stat status {};
    if (::lstat(receipt.c_str(), &status) != 0) {
        if (errno != ENOENT) throw JournalError(JournalError::Case::unsafeStorage);
        struct stat correction {};
        if (::lstat((directory / kCorrectionJournal).c_str(), &correction) != 0 && errno == ENOENT) return false;
        throw JournalError(JournalError::Case::invalidProof);
    }
    NativeDesktopVisitReview::read(receipt);
    ReceiptFiles::refuseUnjudged();
}

}  // namespace vantoro::NativePartialFrameRestoreReview
