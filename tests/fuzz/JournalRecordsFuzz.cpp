// The other journals and the receipts an operator's review or retirement
// leaves: every decoder reads the same input, as a file of any of them could
// hold any bytes.
#include <optional>

#include <gtest/gtest.h>

#include "native/SpacesRuntime/NativeFullscreenTeardownJournal.h"
#include "native/SpacesRuntime/capcut/CapCutRefreshEvent.h"
#include "native/SpacesRuntime/capcut/CapCutRefreshRecovery.h"
#include "native/SpacesRuntime/fullscreen/FullscreenNavigationJournal.h"
#include "native/SpacesRuntime/fullscreen/NativeFullscreenAliveReview.h"
#include "native/SpacesRuntime/fullscreen/NativeFullscreenReleaseRetirement.h"
#include "native/SpacesRuntime/ledger/SetupNoDispatchReceipt.h"
#include "native/SpacesRuntime/recovery/LocalRecoveryProgressLedger.h"
#include "native/SpacesRuntime/retirements/FullscreenRetirementReceipt.h"
#include "native/SpacesRuntime/retirements/NativeCensusReturnRetirement.h"
#include "native/SpacesRuntime/retirements/NativeEmptyCensusRetirement.h"
#include "native/SpacesRuntime/retirements/NativeOwnerArrangementRetirement.h"
#include "native/SpacesRuntime/reviews/NativeClosedFrameReviewRecords.h"
#include "native/SpacesRuntime/reviews/NativeConfirmedFrameReviewReceipt.h"
#include "native/SpacesRuntime/reviews/NativeCurrentClosureReviewRecords.h"
#include "native/SpacesRuntime/reviews/NativeDesktopVisitReviewRecords.h"
#include "native/SpacesRuntime/reviews/NativeDesktopVisitUnarmedRetirementRecords.h"
#include "native/SpacesRuntime/reviews/NativeOriginalFrameReviewReceipt.h"
#include "native/SpacesRuntime/reviews/NativePartialFrameRestoreReviewRecords.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/SpacesRuntime/visits/DesktopVisitJournal.h"
#include "platform/encoding/DecodingError.h"
#include "platform/encoding/JsonFields.h"
#include "tests/fuzz/support/CorpusReplay.h"
#include "tests/fuzz/support/FuzzInput.h"
#include "tests/fuzz/support/Refusals.h"

namespace vantoro::fuzz {
namespace {

// A journal reports its damage as its own error, a record as one that does not decode.
template <typename Read>
void recordRefusals(Read read) {
    refusalsAllowed<JournalError, platform::DecodingError>(read);
}

void decodeJournals(std::string_view bytes) {
    recordRefusals([&] { NativeFullscreenTeardownJournal::decode(bytes); });
    recordRefusals([&] { NativeFullscreenTeardownJournal::normalizationUnknownOriginal(bytes); });
    recordRefusals([&] { NativeFullscreenTeardownJournal::splitUnknownOriginal(bytes); });
    recordRefusals([&] { FullscreenNavigationJournal::decode(bytes); });
    recordRefusals([&] { LocalRecoveryProgressLedger::decode(bytes); });
    recordRefusals([&] { DesktopVisitJournal::decode(bytes); });
}

template <typename Record>
void decodeRecord(const platform::JsonFields::Json& json) {
    recordRefusals([&] { Record::fromJson(json); });
}

void decodeReceipts(const platform::JsonFields::Json& json) {
    decodeRecord<NativeOriginalFrameReview::Receipt>(json);
    decodeRecord<NativeConfirmedFrameReview::Receipt>(json);
    decodeRecord<NativeDesktopVisitUnarmedRetirement::Receipt>(json);
    decodeRecord<NativeClosedFrameReview::Receipt>(json);
    decodeRecord<NativeCurrentClosureReview::Receipt>(json);
    decodeRecord<NativePartialFrameRestoreReview::Receipt>(json);
    decodeRecord<NativeDesktopVisitReview::Review>(json);
    decodeRecord<NativeDesktopVisitReview::ReturnRequest>(json);
    decodeRecord<NativeDesktopVisitReview::ReturnComplete>(json);
    decodeRecord<NativeFullscreenAliveReview>(json);
    decodeRecord<NativeFullscreenReleaseRetirement>(json);
    decodeRecord<SetupNoDispatchReceipt>(json);
    decodeRecord<FullscreenRetirementReceipt>(json);
    decodeRecord<NativeCensusReturnRetirement::Receipt>(json);
    decodeRecord<NativeEmptyCensusRetirement::Receipt>(json);
    decodeRecord<NativeOwnerArrangementRetirement::Receipt>(json);
    decodeRecord<CapCutRefreshEvent>(json);
    decodeRecord<CapCutRefreshRecovery>(json);
}

}  // namespace

void journalRecords(const uint8_t* data, size_t size) {
    const auto bytes = textOf(data, size);
    decodeJournals(bytes);
    std::optional<platform::JsonFields::Json> json;
    refusalsAllowed<platform::DecodingError>([&] { json = platform::JsonFields::parse(bytes); });
    if (json) decodeReceipts(*json);
}

TEST(JournalRecordsFuzz, ReplaysItsCorpus) { replayCorpus("journalRecords", journalRecords); }

}  // namespace vantoro::fuzz
