#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "native/App/access/ClipboardSyncMonitor.h"
#include "native/App/access/ClipboardSyncState.h"
#include "native/App/access/GeneralPasteboard.h"
#include "platform/sim/Commands.h"
#include "tests/support/RunTask.h"
#include "tests/support/VantoroTest.h"

namespace vantoro::testing {
namespace {

using Message = std::optional<std::vector<uint8_t>>;

nlohmann::json decoded(const Message& message) {
    EXPECT_TRUE(message.has_value());
    return message ? nlohmann::json::parse(message->begin(), message->end()) : nlohmann::json();
}

ClipboardSyncState started(const std::string& session = "session-1") {
    ClipboardSyncState state;
    state.session = session;
    return state;
}

ClipboardSyncState::Read reads(std::optional<std::string> text) {
    return [text] { return text; };
}

TEST(ClipboardSyncStateTest, ANewTextBecomesOneNumberedMessageAndARepeatNone) {
    ClipboardSyncState state = started();
    const auto first = decoded(state.changed(1, reads("hello / world")));
    EXPECT_EQ(first,
              (nlohmann::json{{"type", "clipboard-text"}, {"session", "session-1"}, {"sequence", 1}, {"text", "hello / world"}}));
    EXPECT_FALSE(state.changed(1, reads("unasked"))) << "the same change count is not read again";
    EXPECT_FALSE(state.changed(2, reads("hello / world"))) << "the same text twice in a row is sent once";
    EXPECT_EQ(decoded(state.changed(3, reads("next"))).at("sequence"), 2);
}

TEST(ClipboardSyncStateTest, AStoppedSyncAndAChangeWithoutTextSendNothingAndConsumeTheChange) {
    ClipboardSyncState stopped;
    int asked = 0;
    EXPECT_FALSE(stopped.changed(5, [&] {
        ++asked;
        return std::optional<std::string>("x");
    }));
    EXPECT_EQ(asked, 0);

    ClipboardSyncState state = started();
    EXPECT_FALSE(state.changed(7, reads(std::nullopt)));
    EXPECT_EQ(state.changeCount, 7);
    EXPECT_FALSE(state.changed(7, reads("now there is text"))) << "a consumed change is not looked at again";
}

// The limits count UTF-16 units for the text and bytes for the whole message.
TEST(ClipboardSyncStateTest, TextsOverTheUnitLimitAreNeverSent) {
    struct Case {
        const char* name;
        std::string text;
        bool sent;
    };
    std::string astral;  // 2048 characters of two UTF-16 units and four bytes each
    for (int i = 0; i < 2048; ++i) astral += "\xF0\x9F\x98\x80";
    const std::vector<Case> cases{
        {"4096 units", std::string(4096, 'a'), true},
        {"4097 units", std::string(4097, 'a'), false},
        {"4096 units of astral characters", astral, true},
        {"4097 units of astral characters", astral + "a", false},
        {"4096 control characters escape past 12000 bytes", std::string(4096, '\x01'), false},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.name);
        ClipboardSyncState state = started("s");
        EXPECT_EQ(state.changed(1, reads(one.text)).has_value(), one.sent);
        EXPECT_EQ(state.sequence, one.sent ? 1 : 0);
        EXPECT_EQ(state.lastDigest.has_value(), one.sent);
    }
}

TEST(ClipboardSyncStateTest, TheMessageLimitIsTwelveThousandBytesInclusive) {
    const size_t framing = std::string(R"({"type":"clipboard-text","session":"s","sequence":1,"text":""})").size();
    // A control character is written as six bytes (\u0001) but counts as one unit.
    const auto textOfMessageBytes = [&](size_t bytes) {
        const size_t escaped = (bytes - framing - 100) / 6;
        return std::string(escaped, '\x01') + std::string(bytes - framing - 6 * escaped, 'a');
    };
    ClipboardSyncState state = started("s");
    const Message exact = state.changed(1, reads(textOfMessageBytes(12'000)));
    ASSERT_TRUE(exact);
    EXPECT_EQ(exact->size(), 12'000u);
    EXPECT_FALSE(state.changed(2, reads(textOfMessageBytes(12'001))));
    EXPECT_EQ(decoded(state.changed(3, reads("small"))).at("sequence"), 2) << "no number is skipped";
}

TEST(ClipboardSyncStateTest, TheSequenceStopsAtTheLargestExactNumber) {
    ClipboardSyncState state = started();
    state.sequence = ClipboardSyncState::maxSequence - 1;
    EXPECT_EQ(decoded(state.changed(1, reads("last"))).at("sequence"), ClipboardSyncState::maxSequence);
    EXPECT_FALSE(state.changed(2, reads("one more")));
}

// A pasteboard the test writes, with a read hook that can change it mid-read.
class ScriptedPasteboard final : public Pasteboard {
public:
    int64_t changeCount() const override { return count; }
    std::vector<std::string> types() const override { return kinds; }
    std::optional<std::string> plainText() const override {
        if (duringRead) duringRead();
        return text;
    }

    void copy(std::optional<std::string> newText, std::vector<std::string> newTypes = {"text/plain"}) {
        ++count;
        text = std::move(newText);
        kinds = std::move(newTypes);
    }

    int64_t count = 40;
    std::optional<std::string> text;
    std::vector<std::string> kinds;
    std::function<void()> duringRead;
};

class ClipboardSyncMonitorTest : public VantoroTest {
protected:
    // A stopped monitor's task ends on its next event-loop turn; give it that
    // turn so each test ends with no task left suspended.
    void TearDown() override {
        tick();
        VantoroTest::TearDown();
    }
    // Lets a second of virtual time pass: two of the monitor's 0.4 s ticks.
    void tick() { runTask(clock().pause(std::chrono::seconds(1))); }
    std::vector<nlohmann::json> texts() const {
        std::vector<nlohmann::json> out;
        for (const auto& message : sent) out.push_back(nlohmann::json::parse(message.begin(), message.end()).at("text"));
        return out;
    }

    ScriptedPasteboard pasteboard;
    std::vector<std::vector<uint8_t>> sent;
    bool valid = true;
};

TEST_F(ClipboardSyncMonitorTest, OnlyChangesAfterTheStartAreSentAndMarkedContentNever) {
    pasteboard.copy("already there");
    ClipboardSyncMonitor monitor(pasteboard);
    monitor.start(
        "s", [&] { return valid; }, [&](std::vector<uint8_t> message) { sent.push_back(std::move(message)); });
    tick();
    EXPECT_TRUE(sent.empty());
    pasteboard.copy("a password", {"text/plain", Pasteboard::concealedType});
    tick();
    pasteboard.copy("a passing value", {Pasteboard::transientType, "text/plain"});
    tick();
    pasteboard.copy("generated", {Pasteboard::autoGeneratedType});
    tick();
    pasteboard.copy("copied by the owner");
    tick();
    EXPECT_EQ(texts(), (std::vector<nlohmann::json>{"copied by the owner"}));
}

TEST_F(ClipboardSyncMonitorTest, AChangeDuringTheReadIsLeftForTheNextTick) {
    ClipboardSyncMonitor monitor(pasteboard);
    monitor.start(
        "s", [&] { return valid; }, [&](std::vector<uint8_t> message) { sent.push_back(std::move(message)); });
    pasteboard.copy("first");
    pasteboard.duringRead = [&] {
        pasteboard.duringRead = nullptr;
        pasteboard.copy("second");
    };
    tick();
    EXPECT_EQ(texts(), (std::vector<nlohmann::json>{"second"}));
}

TEST_F(ClipboardSyncMonitorTest, ANewStartSendsTheSameTextAgainAndKeepsCounting) {
    ClipboardSyncMonitor monitor(pasteboard);
    const auto output = [&](std::vector<uint8_t> message) { sent.push_back(std::move(message)); };
    monitor.start(
        "one", [&] { return valid; }, output);
    pasteboard.copy("same");
    tick();
    monitor.start(
        "two", [&] { return valid; }, output);
    pasteboard.copy("same");
    tick();
    ASSERT_EQ(sent.size(), 2u);
    const auto second = nlohmann::json::parse(sent[1].begin(), sent[1].end());
    EXPECT_EQ(second.at("session"), "two");
    EXPECT_EQ(second.at("sequence"), 2);
}

TEST_F(ClipboardSyncMonitorTest, TheSyncEndsItselfAtTheFirstTickThatIsNoLongerValid) {
    ClipboardSyncMonitor monitor(pasteboard);
    monitor.start(
        "s", [&] { return valid; }, [&](std::vector<uint8_t> message) { sent.push_back(std::move(message)); });
    valid = false;
    pasteboard.copy("for an ended session");
    tick();
    EXPECT_TRUE(sent.empty());
    EXPECT_FALSE(monitor.running());
    EXPECT_EQ(monitor.state().session, "");
}

// The machine's pasteboard as the sync sees it: another application's copy
// moves the count, and every item's types are listed once.
TEST_F(ClipboardSyncMonitorTest, TheGeneralPasteboardFollowsCopiesOfOtherApplications) {
    auto& general = GeneralPasteboard::shared();
    const int64_t before = general.changeCount();
    const auto copy = [&](const nlohmann::json& what) {
        simulatedMac().transact([&](sim::SimState& state) {
            nlohmann::json command = what;
            command["command"] = "copyToPasteboard";
            sim::Commands::run(state, command);
        });
    };
    copy({{"text", "from the owner"}});
    EXPECT_GT(general.changeCount(), before);
    EXPECT_EQ(general.plainText(), "from the owner");
    copy({{"items", nlohmann::json::array({nlohmann::json::array({{{"type", "public.utf8-plain-text"}, {"data", "c2VjcmV0"}},
                                                                  {{"type", Pasteboard::concealedType}, {"data", "MQ=="}}}),
                                           nlohmann::json::array({{{"type", Pasteboard::concealedType}, {"data", "MQ=="}}})})}});
    EXPECT_EQ(general.types(), (std::vector<std::string>{"public.utf8-plain-text", Pasteboard::concealedType}));
    EXPECT_EQ(general.plainText(), "secret");
}

}  // namespace
}  // namespace vantoro::testing
