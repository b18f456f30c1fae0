#include <cstdint>
#include <functional>
#include <stdexcept>

#include <gtest/gtest.h>

#include "native/SpacesRuntime/ledger/EncodedLedger.h"
#include "platform/encoding/JsonRecord.h"
#include "platform/encoding/JsonStreamWriter.h"
#include "platform/encoding/JsonWriter.h"
#include "tests/spaces/RecordSamples.h"

using namespace vantoro;
using namespace vantoro::testing;

namespace {

// What the tree encoding writes for `record`: the reference the streamed
// bytes must equal.
template <typename Record>
std::string treeBytes(const Record& record) {
    return platform::JsonWriter::write(record.toJson());
}

template <typename Record>
std::string streamedBytes(const Record& record) {
    platform::JsonStreamWriter out;
    platform::JsonRecord::stream(record, out);
    return out.take();
}

// Ledgers of every record kind, and the records stored beside them, written
// straight to bytes and through a value tree, give the same bytes; so does the
// journal's encoding with its kept intent bytes, first and again.
TEST(LedgerStreamingTest, StreamedBytesAreTheTreeEncodingsForEveryRecordKind) {
    Ledger withoutFrames = ledgerOf({confirmedMove("1B0C7E0A-6A37-4C1E-9A44-2F1D9E3B7C10", window(41), 10, 11),
                                     preparedIntent("2B0C7E0A-6A37-4C1E-9A44-2F1D9E3B7C10", Command::create(1))});
    Ledger armedDisplay = ownedDisplayLedger();
    armedDisplay.ownedDisplay->dispatchArmed = true;
    const struct {
        const char* what;
        Ledger ledger;
    } ledgers[] = {{"every record", sampleFullLedger()},
                   {"no intents", ledgerOf({})},
                   {"intents without frames", withoutFrames},
                   {"owned display alone", ownedDisplayLedger()},
                   {"owned display armed", armedDisplay}};
    for (const auto& c : ledgers) {
        const std::string expected = treeBytes(c.ledger);
        EXPECT_EQ(c.ledger.encode(), expected) << c.what;
        const EncodedLedger encoded(c.ledger);
        EXPECT_EQ(encoded.encode(), expected) << c.what;
        EXPECT_EQ(encoded.encode(), expected) << c.what << " (kept bytes)";
    }
    EXPECT_EQ(streamedBytes(sampleFullIntent()), treeBytes(sampleFullIntent()));
    EXPECT_EQ(streamedBytes(sampleFullFrameIntent()), treeBytes(sampleFullFrameIntent()));
    EXPECT_EQ(streamedBytes(sampleFullscreenRetirement()), treeBytes(sampleFullscreenRetirement()));
    EXPECT_EQ(streamedBytes(sampleObservedRetirement()), treeBytes(sampleObservedRetirement()));
}

// What a field of this type streams, through the codec the field lists use.
template <typename Value>
std::string codecBytes(const Value& value) {
    platform::JsonStreamWriter out;
    platform::JsonRecord::Codec<Value>::write(out, value);
    return out.take();
}

// The commands and rectangles intents hold stream as their trees write them,
// including the number forms a tree keeps apart (a negative zero, a whole
// number held as a double, the extremes of each integer).
TEST(LedgerStreamingTest, CommandsAndRectanglesStreamAsTheirTreesWrite) {
    const Window extreme{UINT32_MAX, INT32_MIN, UINT64_MAX};
    const Command commands[] = {Command::create(0), Command::create(UINT32_MAX), Command::move(window(41), 10, 11),
                                Command::move(extreme, 0, UINT64_MAX)};
    for (const auto& command : commands) {
        EXPECT_EQ(codecBytes(command), treeBytes(command));
        EXPECT_EQ(codecBytes(command).find("\"create\""), command.isCreate() ? 1u : std::string::npos);
    }
    const Rect rects[] = {Rect{}, Rect{-0.0, 0.0, 1920, 1080}, Rect{5.5, -6, 700.25, 1e-7}, Rect{-1e300, 1e300, 0.1, 3.0}};
    for (const auto& rect : rects) EXPECT_EQ(codecBytes(rect), treeBytes(rect));
}

const platform::Uuid kFull = uuid("6B0C7E0A-6A37-4C1E-9A44-2F1D9E3B7C10");
const platform::Uuid kCreate = uuid("9B0C7E0A-6A37-4C1E-9A44-2F1D9E3B7C10");
const platform::Uuid kFrame = uuid("8B0C7E0A-6A37-4C1E-9A44-2F1D9E3B7C10");

void expectMade(EncodedLedger::RecordChange change) { EXPECT_EQ(change, EncodedLedger::RecordChange::made); }

// After every kind of change, applied or refused, the encoding is the whole
// ledger's as it now is: no intent's kept bytes outlive a change to it. The
// changes include ones equality alone would miss (a zero that turns negative).
TEST(LedgerStreamingTest, KeptIntentBytesNeverOutliveAChange) {
    EncodedLedger encoded(sampleFullLedger());
    struct Step {
        const char* what;
        std::function<void()> change;
    };
    const Step steps[] = {
        {"one intent",
         [&] { expectMade(encoded.changeIntent(kCreate, [](Intent& intent) { intent.phase = IntentPhase::effectUnknown; })); }},
        {"a zero turned negative",
         [&] {
             expectMade(encoded.changeIntent(kFull, [](Intent& intent) { intent.moveQualification->originalFrame.x = 0.0; }));
             EXPECT_FALSE(encoded.encode().empty());
             expectMade(encoded.changeIntent(kFull, [](Intent& intent) { intent.moveQualification->originalFrame.x = -0.0; }));
         }},
        {"an appended intent",
         [&] { encoded.appendIntent(preparedIntent("3B0C7E0A-6A37-4C1E-9A44-2F1D9E3B7C10", Command::create(2))); }},
        {"one frame intent",
         [&] { expectMade(encoded.changeFrameIntent(kFrame, [](FrameIntent& frame) { frame.restored = false; })); }},
        {"an appended frame intent", [&] { encoded.appendFrameIntent(sampleFullFrameIntent()); }},
        {"the whole ledger",
         [&] { encoded.change([](Ledger& ledger) { std::swap(ledger.intents.front(), ledger.intents.back()); }); }},
        {"an intent removed", [&] { encoded.change([](Ledger& ledger) { ledger.intents.erase(ledger.intents.begin()); }); }},
        {"an intent after its removal",
         [&] { expectMade(encoded.changeIntent(kFull, [](Intent& intent) { intent.relinquished = true; })); }},
    };
    for (const auto& step : steps) {
        EXPECT_FALSE(encoded.encode().empty()) << step.what;
        step.change();
        EXPECT_EQ(encoded.encode(), treeBytes(encoded.value())) << step.what;
    }
}

// A change that throws part way leaves the ledger and its bytes as they were,
// and the next encoding still reflects only what was applied.
TEST(LedgerStreamingTest, AChangeThatThrowsLeavesTheLedgerAndItsBytes) {
    EncodedLedger encoded(sampleFullLedger());
    const Ledger before = encoded.value();
    const std::string bytes = encoded.encode();
    const auto refuse = [](auto& record) {
        record.id = platform::Uuid::random();
        throw std::runtime_error("refused");
    };
    EXPECT_THROW((void)encoded.changeIntent(kCreate, [&](Intent& intent) { refuse(intent); }), std::runtime_error);
    EXPECT_THROW((void)encoded.changeFrameIntent(kFrame, [&](FrameIntent& frame) { refuse(frame); }), std::runtime_error);
    EXPECT_THROW(encoded.change([&](Ledger& ledger) {
        ledger.intents.clear();
        refuse(ledger.frames->front());
    }),
                 std::runtime_error);
    EXPECT_EQ(encoded.value(), before);
    EXPECT_EQ(encoded.encode(), bytes);
    const auto untouched = [](auto&) { ADD_FAILURE() << "a change was handed a record it did not ask for"; };
    EXPECT_EQ(encoded.changeIntent(platform::Uuid::random(), untouched), EncodedLedger::RecordChange::noSuchRecord);
    EXPECT_EQ(encoded.changeFrameIntent(kFull, untouched), EncodedLedger::RecordChange::noSuchRecord);
    EXPECT_EQ(encoded.value(), before);
    EXPECT_EQ(encoded.encode(), bytes);
}

}  // namespace
