#include "native/SpacesRuntime/retirements/RunRetirementReceipts.h"

#include "native/SpacesRuntime/NativeFullscreenAutomaticRetirement.h"
#include "native/SpacesRuntime/NativeFullscreenNormalizationReview.h"
#include "native/SpacesRuntime/NativeFullscreenSourceEndedRetirementReview.h"
#include "native/SpacesRuntime/NativeFullscreenSplitRetirementReview.h"
#include "native/SpacesRuntime/NativeOwnedDisplayObservedRetirement.h"
#include "native/SpacesRuntime/retirements/NativeOwnerArrangementRetirement.h"

namespace vantoro::RunRetirementReceipts {

const char* fileName(Kind kind) {
    switch (kind) {
        case Kind::automaticTeardown: return NativeFullscreenAutomaticRetirement::kReceiptName;
        case Kind::sourceEnded: return NativeFullscreenSourceEndedRetirementReview::kReceiptName;
        case Kind::split: return NativeFullscreenSplitRetirementReview::kReceiptName;
        case Kind::normalization: return NativeFullscreenNormalizationReview::kReceiptName;
        case Kind::ownedDisplayObserved: return NativeOwnedDisplayObservedRetirement::kReceiptName;
        case Kind::ownerArrangement: return NativeOwnerArrangementRetirement::kReceiptName;
    }
    return "";
}

bool completed(Kind kind, const std::filesystem::path& directory, const std::optional<std::string>& ledger) {
    switch (kind) {
        case Kind::automaticTeardown: return NativeFullscreenAutomaticRetirement::completed(directory);
        case Kind::sourceEnded: return NativeFullscreenSourceEndedRetirementReview::review().completed(directory);
        case Kind::split: return NativeFullscreenSplitRetirementReview::review().completed(directory);
        case Kind::normalization: return NativeFullscreenNormalizationReview::review().completed(directory);
        case Kind::ownedDisplayObserved: return NativeOwnedDisplayObservedRetirement::completed(directory, ledger);
        case Kind::ownerArrangement: return NativeOwnerArrangementRetirement::completed(directory);
    }
    return false;
}

bool anyCompleted(const std::filesystem::path& directory, const std::optional<std::string>& ledger) {
    for (const auto kind : kCommitOrder) {
        if (completed(kind, directory, ledger)) return true;
    }
    return false;
}

RunRetirementCheck check() {
    return {[](const std::filesystem::path& directory, const std::optional<std::string>& ledger) { return anyCompleted(directory, ledger); },
            [](const std::filesystem::path& directory) { return completed(Kind::ownerArrangement, directory); }};
}

}  // namespace vantoro::RunRetirementReceipts
