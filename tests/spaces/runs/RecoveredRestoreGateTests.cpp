#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

#include "native/SpacesRuntime/runs/RecoveredRestoreGate.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/SpacesRuntime/visits/DesktopVisitJournal.h"
#include "tests/spaces/FrameReceiptFixtures.h"
#include "tests/spaces/RunFixtures.h"

using namespace vantoro;
using namespace vantoro::testing;
using Case = JournalError::Case;

namespace {

constexpr const char* kSettledFrame = "3A1F6C2E-8B4D-4E7A-9C15-0D2B6E8F4A71";

using VisitPhase = DesktopVisitRecord::Phase;

// One run directory: its journal, its fit journal and, when asked, the
// original-frame receipt that settles its one unproven frame write.
struct GateRun {
    const char* name;
    std::function<void(Ledger&)> journal;
    std::vector<VisitPhase> visits{VisitPhase::confirmed};
    std::function<void(DesktopVisitLedger&)> fit;
    bool frameReceipt = false;
    bool allowConfirmedOnly = true;
    std::optional<bool> permits;  // or the refusal below
    Case refusal = Case::invalidProof;
};

class RecoveredRestoreGateTest : public SpacesRootTest {
protected:
    // Answers the gate over a run made as `gate` says.
    std::optional<bool> judge(const GateRun& gate, Case& refusal) {
        Ledger ledger = ledgerOf({confirmedMove("9B0C7E0A-6A37-4C1E-9A44-2F1D9E3B7C10", window(42), 10, 11)});
        if (gate.frameReceipt) {
            ledger.frames = std::vector<FrameIntent>{frameIntent(kSettledFrame, window(61, 800), IntentPhase::effectUnknown)};
        }
        if (gate.journal) gate.journal(ledger);
        const std::string bytes = ledger.encode();
        const auto run = runWith(ledger);
        std::vector<DesktopVisitRecord> records;
        for (const VisitPhase phase : gate.visits) records.push_back(visit(phase));
        DesktopVisitLedger fit = visitLedger(records);
        if (gate.fit) gate.fit(fit);
        writeJson(run / DesktopVisitJournal::kVisits, fit.toJson());
        if (gate.frameReceipt) {
            writeReceipt(run / NativeOriginalFrameReview::kReceiptName,
                         originalFrameReceipt(run, bytes, ledger.frames->front()).toJson());
        }
        try {
            return RecoveredRestoreGate::permits(run, bytes, gate.allowConfirmedOnly);
        } catch (const JournalError& error) {
            refusal = error.value();
            return std::nullopt;
        }
    }
};

TEST_F(RecoveredRestoreGateTest, TheGateLicensesOnlySettledRunsAndRefusesUnprovenOnes) {
    const auto leased = [](Ledger& l) { l.intents.front().compatLease = CompatLease{11, 77}; };
    const auto unknownMove = [](Ledger& l) { l.intents.front().phase = IntentPhase::effectUnknown; };
    const auto unconfirmedFrame = [](Ledger& l) {
        l.frames =
            std::vector<FrameIntent>{frameIntent("6B2E9D41-7C3A-4F58-8E16-2A4C6E8B0D93", window(43), IntentPhase::effectUnknown)};
    };
    const std::vector<GateRun> table{
        {"no licence without a receipt", {}, {VisitPhase::confirmed}, {}, false, false, false},
        {"every intent and visit confirmed", {}, {VisitPhase::confirmed}, {}, false, true, true},
        {"licensed by an original-frame receipt", {}, {VisitPhase::confirmed}, {}, true, false, true},
        {"a leased intent", leased, {VisitPhase::confirmed}, {}, false, true, std::nullopt},
        {"an unknown move", unknownMove, {VisitPhase::confirmed}, {}, false, true, std::nullopt},
        {"an active frame not confirmed", unconfirmedFrame, {VisitPhase::confirmed}, {}, false, true, std::nullopt},
        {"no visits", {}, {}, {}, false, true, std::nullopt},
        {"129 visits", {}, std::vector<VisitPhase>(129, VisitPhase::confirmed), {}, false, true, std::nullopt},
        {"128 visits", {}, std::vector<VisitPhase>(128, VisitPhase::confirmed), {}, false, true, true},
        {"an unknown visit", {}, {VisitPhase::confirmed, VisitPhase::unknown}, {}, false, true, std::nullopt},
        {"a frame restore in the fit journal",
         {},
         {VisitPhase::confirmed},
         [](DesktopVisitLedger& f) { f.frameRestores[platform::Uuid::random()] = true; },
         false,
         true,
         std::nullopt},
        {"a fit journal of format 2",
         {},
         {VisitPhase::confirmed},
         [](DesktopVisitLedger& f) { f.format = 2; },
         false,
         true,
         std::nullopt},
    };
    for (const GateRun& gate : table) {
        Case refusal = Case::corrupt;
        const std::optional<bool> answer = judge(gate, refusal);
        EXPECT_EQ(answer, gate.permits) << gate.name;
        if (!gate.permits) {
            EXPECT_EQ(refusal, gate.refusal) << gate.name;
        }
    }
}

TEST_F(RecoveredRestoreGateTest, AMissingFitJournalIsUnsafeStorage) {
    const Ledger ledger = ledgerOf({confirmedMove("9B0C7E0A-6A37-4C1E-9A44-2F1D9E3B7C10", window(42), 10, 11)});
    const auto run = runWith(ledger);
    EXPECT_EQ(journalErrorOf([&] { RecoveredRestoreGate::permits(run, ledger.encode(), true); }), Case::unsafeStorage);
}

}  // namespace
