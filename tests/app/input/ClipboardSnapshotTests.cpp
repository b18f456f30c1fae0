#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "native/App/input/AcceptanceHeld.h"
#include "native/App/input/ClipboardSnapshot.h"
#include "platform/mac/SystemPasteboard.h"
#include "platform/sim/Commands.h"
#include "platform/machine/FaultRule.h"
#include "tests/support/VantoroTest.h"

namespace vantoro::testing {
namespace {

using input::AcceptanceHeld;
using input::ClipboardSnapshot;
using nlohmann::json;

// Two items: rich and plain text, then bytes that are no text at all (a zero
// byte and bytes above 0x7F) under a type the first item also lists.
const json kUserClipboard = json::array({
    json::array({{{"type", "public.html"}, {"data", "PGI+aGk8L2I+"}}, {{"type", "public.utf8-plain-text"}, {"data", "aGk="}}}),
    json::array({{{"type", "com.example.raw"}, {"data", "AP+AAQ=="}}, {{"type", "public.html"}, {"data", "PGk+PC9pPg=="}}}),
});

class ClipboardSnapshotTest : public VantoroTest {
protected:
    void run(const json& command) const {
        simulatedMac().transact([&](sim::SimState& state) { sim::Commands::run(state, command); });
    }
    void copy(const json& items) const { run({{"command", "copyToPasteboard"}, {"items", items}}); }
    void copyText(const std::string& text) const { run({{"command", "copyToPasteboard"}, {"text", text}}); }
    void fault(const std::string& operation, const char* effect, json value = nullptr, int skip = 0) const {
        json rule{{"command", "addFault"}, {"operation", operation}, {"effect", effect}, {"skip", skip}};
        if (!value.is_null()) rule["value"] = std::move(value);
        run(rule);
    }
    json pasteboardItems() const { return simulatedMac().read().pasteboard.items; }
    int64_t changeCount() const { return simulatedMac().read().pasteboard.changeCount; }
    static AcceptanceHeld::Case heldBy(const std::function<void()>& action) {
        try {
            action();
        } catch (const AcceptanceHeld& held) {
            return held.reason();
        }
        ADD_FAILURE() << "nothing was held";
        return AcceptanceHeld::Case::unsafe;
    }
};

TEST_F(ClipboardSnapshotTest, EveryRepresentationComesBackByteForByteAfterAnotherCopy) {
    copy(kUserClipboard);
    const auto snapshot = ClipboardSnapshot::save();
    EXPECT_EQ(snapshot.changeCount(), changeCount());
    ASSERT_EQ(snapshot.items().size(), 2u);
    EXPECT_EQ(snapshot.items()[1].representations[0].data, (std::vector<uint8_t>{0x00, 0xFF, 0x80, 0x01}));

    copyText("something else");
    snapshot.writeBack();
    EXPECT_EQ(pasteboardItems(), kUserClipboard);
    EXPECT_EQ(platform::SystemPasteboard::string(), "hi");
}

TEST_F(ClipboardSnapshotTest, AnEmptyClipboardIsSavedAsNoItemsAndRestoredEmpty) {
    const auto snapshot = ClipboardSnapshot::save();
    EXPECT_TRUE(snapshot.items().empty());
    copyText("the marker");
    snapshot.writeBack();
    EXPECT_EQ(pasteboardItems(), json::array());
}

TEST_F(ClipboardSnapshotTest, ATypeWhoseDataTheOwnerCannotProvideFailsTheSaveWithoutTouchingThePasteboard) {
    copy(json::array({json::array(
        {{{"type", "public.utf8-plain-text"}, {"data", "aGk="}}, {{"type", "com.example.promised"}, {"data", nullptr}}})}));
    const int64_t before = changeCount();
    EXPECT_EQ(heldBy([] { ClipboardSnapshot::save(); }), AcceptanceHeld::Case::clipboardUnavailable);
    EXPECT_EQ(changeCount(), before);
}

TEST_F(ClipboardSnapshotTest, ItemsThatCannotBeListedAreUnavailableNeverEmpty) {
    // An empty saved copy: a read-back that lists nothing must not pass for the empty clipboard.
    const auto empty = ClipboardSnapshot::save();
    copyText("the marker");
    fault("pasteboardItems", "fail");
    EXPECT_EQ(heldBy([&] { empty.writeBack(); }), AcceptanceHeld::Case::clipboardUnavailable);
    empty.writeBack();
    EXPECT_EQ(pasteboardItems(), json::array());

    copy(kUserClipboard);
    const int64_t before = changeCount();
    fault("pasteboardItems", "fail");
    EXPECT_EQ(heldBy([] { ClipboardSnapshot::save(); }), AcceptanceHeld::Case::clipboardUnavailable);
    EXPECT_EQ(changeCount(), before);
    EXPECT_EQ(pasteboardItems(), kUserClipboard);
}

TEST_F(ClipboardSnapshotTest, ACopyDuringTheSaveFailsItAsChanged) {
    copyText("the user's");
    fault("pasteboardData", "mutate", json::array({{{"command", "copyToPasteboard"}, {"text", "another app's"}}}));
    EXPECT_EQ(heldBy([] { ClipboardSnapshot::save(); }), AcceptanceHeld::Case::clipboardChanged);
}

// What can go wrong while the saved copy is written back: each leaves the
// snapshot usable for another try.
TEST_F(ClipboardSnapshotTest, ARefusedOrUnverifiedWriteBackIsUnavailable) {
    const struct {
        const char* name;
        const char* operation;
        const char* effect;
        json value;
    } cases[] = {
        {"the pasteboard refuses the items", "pasteboardWrite", "fail", nullptr},
        {"another app copies before the read-back", "pasteboardItems", "mutate",
         json::array({{{"command", "copyToPasteboard"}, {"text", "another app's"}}})},
        {"a representation reads back without its bytes", "pasteboardData", "fail", nullptr},
    };
    copy(kUserClipboard);
    const auto snapshot = ClipboardSnapshot::save();
    for (const auto& one : cases) {
        SCOPED_TRACE(one.name);
        fault(one.operation, one.effect, one.value);
        EXPECT_EQ(heldBy([&] { snapshot.writeBack(); }), AcceptanceHeld::Case::clipboardUnavailable);
    }
    snapshot.writeBack();
    EXPECT_EQ(pasteboardItems(), kUserClipboard);
}

}  // namespace
}  // namespace vantoro::testing
