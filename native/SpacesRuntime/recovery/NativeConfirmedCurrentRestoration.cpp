#include "native/SpacesRuntime/recovery/NativeConfirmedCurrentRestoration.h"

#include <algorithm>
#include <map>
#include <memory>

#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/adapter/NativeSpaceAdapter.h"
#include "native/SpacesRuntime/model/NativeQualifiedStickyProvider.h"
#include "native/SpacesRuntime/recovery/NativeConfirmedCurrentCompletion.h"
#include "native/SpacesRuntime/recovery/NativeConfirmedCurrentRetainedState.h"
#include "native/SpacesRuntime/retirements/NativeOwnerArrangementRetirement.h"
#include "native/SpacesRuntime/reviews/NativeClosedFrameReview.h"
#include "native/SpacesRuntime/reviews/NativeDesktopVisitReviewInputGuardScope.h"
#include "native/SpacesRuntime/reviews/NativeOriginalFrameReview.h"
#include "native/SpacesRuntime/reviews/ReviewerAuthority.h"
#include "native/SpacesRuntime/runs/RunHolds.h"
#include "native/SpacesRuntime/session/NativeSpacesSession.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/SpacesRuntime/storage/JournalRequirements.h"
#include "native/SpacesRuntime/storage/ReceiptFiles.h"
#include "native/SpacesRuntime/storage/SecureStorage.h"
#include "native/bridge/VTNativeSpaceBridge.h"
#include "platform/mac/FrontmostApplication.h"

namespace vantoro::NativeConfirmedFrameReview {
namespace {

namespace Closure = NativeCurrentClosureReview;
namespace Original = NativeOriginalFrameReview;
using Case = JournalError::Case;
using Guard = NativeDesktopVisitReview::InputGuardScope;

constexpr const char* kPreflight = "no-frame-write-navigation-required";
constexpr size_t kMaxReceiptSet = 130;

std::string readLedger(const std::filesystem::path& directory) {
    return ReceiptFiles::read(directory / DurableJournal::kFileName);
}

// The frame intents still owed once every receipt applies; none once the
// owner-arrangement retirement is complete.
std::vector<FrameIntent> activeFrames(const std::filesystem::path& directory, const std::string& ledger) {
    return RunHolds::activeFrameIntents(directory, ledger);
}

// What the restoration's authority rests on, read afresh at every question:
// no local input, a front app that is not the login window, the receipt set
// as pinned, and a run whose active frames can still be computed. It never throws.
class RestorationValidity {
public:
    RestorationValidity(std::filesystem::path directory, std::string receiptSetSHA, std::shared_ptr<const Guard> guard)
        : directory_(std::move(directory)), receiptSetSHA_(std::move(receiptSetSHA)), guard_(std::move(guard)) {}

    bool valid() const {
        if (guard_->epoch() != 0) return false;
        const auto front = platform::FrontmostApplication::current();
        if (!front || front->bundleIdentifier == platform::FrontmostApplication::kLoginWindow) return false;
        try {
            if (receiptSetHash(directory_) != receiptSetSHA_) return false;
            const std::string ledger = readLedger(directory_);
            activeFrames(directory_, ledger);
            return true;
        } catch (...) {
            return false;
        }
    }

    std::optional<LocalSpaceAuthority> localAuthority() const {
        if (!valid()) return std::nullopt;
        return ReviewerAuthority::ofThisProcessIfKnown();
    }

private:
    std::filesystem::path directory_;
    std::string receiptSetSHA_;
    std::shared_ptr<const Guard> guard_;
};

}  // namespace

std::string receiptSetHash(const std::filesystem::path& directory) {
    std::map<std::string, std::string> files = Closure::receiptFiles(directory);
    for (const char* name : {Original::kReceiptName, NativeClosedFrameReview::kReceiptName}) {
        if (!SecureStorage::statNoFollow(directory / name)) continue;
        files.emplace(name, ReceiptFiles::read(directory / name));
    }
    JournalError::require(files.size() <= kMaxReceiptSet, Case::bound);
    size_t total = 0;
    platform::JsonFields::OrderedJson digests = platform::JsonFields::OrderedJson::object();
    for (const auto& [name, bytes] : files) {
        total += bytes.size();
        digests[name] = ReceiptFiles::hash(bytes);
    }
    JournalError::require(total <= Closure::kMaxReceiptBytes, Case::bound);
    return ReceiptFiles::hash(ReceiptFiles::encode(digests));
}

std::string restorationPins(const std::filesystem::path& directory) {
    JournalError::require(!NativeOwnerArrangementRetirement::completed(directory), Case::recoveryOnly);
    const std::string ledger = readLedger(directory);
    const std::vector<Receipt> rows = receipts(directory, ledger);
    activeFrames(directory, ledger);
    const auto closures = Closure::receipts(directory, ledger);
    retainedCurrentState(directory, rows, closures);
    const auto active = activeFrames(directory, ledger);
    const auto remaining = std::count_if(active.begin(), active.end(), [](const FrameIntent& frame) { return !frame.restored; });
    platform::JsonFields::OrderedJson pins;
    pins["ledgerSHA256"] = ReceiptFiles::hash(ledger);
    pins["preflight"] = kPreflight;
    pins["receiptSetSHA256"] = receiptSetHash(directory);
    pins["remainingFrameCount"] = std::to_string(remaining);
    return ReceiptFiles::encode(pins);
}

QCoro::Task<void> restore(std::filesystem::path directory, std::string ledgerSHA, std::string receiptSetSHA,
                          std::string reviewerSHA) {
    JournalError::require(!NativeOwnerArrangementRetirement::completed(directory), Case::recoveryOnly);
    const auto host = NativeQualifiedStickyProvider::currentHost();
    const std::string ledger = readLedger(directory);
    requireProof(reviewerSHA == host.nativeSourceSHA256 && ReceiptFiles::hash(ledger) == ledgerSHA);
    const std::vector<Receipt> rows = receipts(directory, ledger);
    const auto closures = Closure::receipts(directory, ledger);
    requireProof(std::all_of(rows.begin(), rows.end(), [&](const Receipt& row) { return row.osBuild == host.osBuild; }));
    requireProof(std::all_of(closures.begin(), closures.end(),
                             [&](const Closure::Receipt& closure) { return closure.osBuild == host.osBuild; }));
    requireProof(receiptSetHash(directory) == receiptSetSHA);

    const auto guard = std::make_shared<const Guard>();
    NativeSpacesSession session(directory, NativeSpacePolicy::ownerQualification);
    retainedCurrentState(directory, rows, closures);
    const auto validity = std::make_shared<const RestorationValidity>(directory, receiptSetSHA, guard);
    NativeSpacesSession::LocalAuthority authority = [validity] { return validity->localAuthority(); };
    RestoreRouting::BeforeEffect beforeEffect = [directory, rows, closures] { retainedCurrentState(directory, rows, closures); };
    RestoreRouting::TerminalObservation terminal = [directory, ledger, rows, closures,
                                                    validity](RestoreRouting::ObservedFrames observed) {
        return requireCompletion(directory, ledger, rows, closures, std::move(observed),
                                 [validity] { return validity->valid(); });
    };
    auto restoring = session.restore(NativeSpacesSession::LocalAction::authorized, std::move(authority),
                                     RestoreRouting::reviewed(std::move(beforeEffect), std::move(terminal)));
    co_await restoring;
}

}  // namespace vantoro::NativeConfirmedFrameReview
