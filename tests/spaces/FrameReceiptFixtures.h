#pragma once

#include <string>

#include "native/SpacesRuntime/model/BaselinePin.h"
#include "native/SpacesRuntime/reviews/NativeDesktopVisitReview.h"
#include "native/SpacesRuntime/reviews/NativeOriginalFrameReview.h"
#include "tests/spaces/RunFixtures.h"
#include "native/SpacesRuntime/storage/ReceiptFiles.h"

namespace vantoro::testing {

inline constexpr const char* kSourceManifest = R"({"files":{"native/App/main.cpp":"ab"},"realm":"vantoro-mac-v1"})";

// A frame intent of `window` on Space 10, written from (100, 100, 800, 600) to the right half.
inline FrameIntent frameIntent(const char* id, const Window& window, IntentPhase phase) {
    FrameIntent frame;
    frame.id = uuid(id);
    frame.window = window;
    frame.space = 10;
    frame.original = FrameBox{100, 100, 800, 600};
    frame.requested = FrameBox{756, 0, 756, 982};
    frame.phase = phase;
    if (phase == IntentPhase::confirmed) frame.applied = frame.requested;
    return frame;
}

// An original-frame receipt, as the review writes it, that settles `frame` of
// the run `run` whose journal bytes are `ledger`: the window seen back at its
// original frame, alone on desktop 10 of the physical display.
inline NativeOriginalFrameReview::Receipt originalFrameReceipt(const std::filesystem::path& run, const std::string& ledger,
                                                                const FrameIntent& frame) {
    NativeOriginalFrameReview::Receipt receipt;
    receipt.parentRun = *platform::Uuid::parse(run.filename().string());
    receipt.journalRun = Ledger::decode(ledger).run;
    receipt.frameID = frame.id;
    receipt.sourceLedger = ledger;
    receipt.sourceLedgerSHA256 = ReceiptFiles::hash(ledger);
    receipt.originalSourceManifest = kSourceManifest;
    receipt.originalSourceSHA256 = ReceiptFiles::hash(kSourceManifest);
    receipt.reviewerSourceSHA256 = std::string(64, 'c');
    receipt.osBuild = "24F74";
    receipt.historicalOutcome = "unknown";
    receipt.remainingFrameAuthority = "relinquished-current-original";
    receipt.observation = Snapshot{{Space{10, kPhysical, true}, Space{11, kPhysical, true}}, {{frame.window, {10}}, {window(42), {11}}}};
    receipt.observationSHA256 = BaselinePin::hash(receipt.observation);
    receipt.current = frame.space;
    receipt.observedFrame = frame.original;
    receipt.local = LocalSpaceAuthority{4000, 0};
    return receipt;
}

// Writes `receipt` in its canonical form and returns the bytes written.
inline std::string writeReceipt(const std::filesystem::path& file, const platform::JsonFields::OrderedJson& receipt) {
    const std::string bytes = ReceiptFiles::encode(receipt);
    writeFile(file, bytes);
    return bytes;
}

}  // namespace vantoro::testing
