// The transport's format rules on their own: record headers, the line buffer,
// the per-event rules, the configuration line and the route setting.

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "native/App/access/ConnectionRoute.h"
#include "native/App/access/SessionReplayError.h"
#include "native/App/transport/TransportConfigurationLine.h"
#include "native/App/transport/TransportEvents.h"
#include "native/App/transport/TransportLineBuffer.h"
#include "native/App/transport/TransportMediaFence.h"
#include "native/App/transport/TransportRecord.h"
#include "native/App/transport/TransportStallWatch.h"
#include "platform/files/UserDefaults.h"
#include "tests/app/SamplePairing.h"
#include "tests/support/VantoroTest.h"

using namespace vantoro;
using nlohmann::json;

namespace {

std::vector<uint8_t> bytes(const std::string& text) { return {text.begin(), text.end()}; }

TEST(TransportRecordTest, HeaderIsKindThenBigEndianLengthAndSignedTime) {
    struct Case {
        uint8_t kind;
        uint32_t length;
        int64_t time;
        std::array<uint8_t, 13> expected;
    };
    const Case cases[] = {
        {1, 0x01020304, 0x1122334455667788, {1, 1, 2, 3, 4, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}},
        {8, 0, 0, {8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {255, 0xFFFFFFFF, -1, {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255}},
        {2, 3, std::numeric_limits<int64_t>::min(), {2, 0, 0, 0, 3, 0x80, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(TransportRecord::header(c.kind, c.length, c.time), c.expected);
}

TEST(TransportMediaFenceTest, EveryChangeMovesTheRevisionOnAndWraps) {
    TransportMediaFence fence;
    EXPECT_FALSE(fence.admits(0)) << "closed at first";
    fence.open();
    EXPECT_TRUE(fence.admits(1));
    fence.close();
    fence.open();
    EXPECT_FALSE(fence.admits(1)) << "a re-opened fence does not admit what came before";
    EXPECT_TRUE(fence.admits(3));
    fence.revision = std::numeric_limits<uint64_t>::max();
    fence.open();
    EXPECT_EQ(fence.revision, 0u);
    EXPECT_TRUE(fence.allowed);
}

TEST(TransportStallWatchTest, OneWatchdogJudgesEveryPendingRecordOnceAtItsDeadline) {
    TransportStallWatch watch(0.75);
    TransportMediaFence fence;
    fence.open();
    EXPECT_EQ(watch.admit(1, 10.0, fence.revision), 10.75) << "the first admission arms the watchdog";
    EXPECT_EQ(watch.admit(2, 10.5, fence.revision), std::nullopt) << "later ones find it armed";
    EXPECT_EQ(watch.admit(3, 10.6, fence.revision), std::nullopt);
    watch.finish(1);

    auto judgement = watch.judge(10.75, fence);
    EXPECT_EQ(judgement.stalled, 0) << "the record that armed it has finished";
    EXPECT_EQ(judgement.next, 11.25) << "it waits again, for the earliest deadline left";
    judgement = watch.judge(11.25, fence);
    EXPECT_EQ(judgement.stalled, 1);
    EXPECT_EQ(judgement.next, 10.6 + 0.75);
    judgement = watch.judge(20.0, fence);
    EXPECT_EQ(judgement.stalled, 1) << "record 2, still pending, is not judged twice";
    EXPECT_EQ(judgement.next, std::nullopt) << "nothing is left to judge: the watchdog ends";
    EXPECT_EQ(watch.admit(4, 30.0, fence.revision), 30.75) << "so the next admission arms a new one";
}

TEST(TransportStallWatchTest, RecordsTheFenceNoLongerAdmitsAndEarlierGenerationsNeverStall) {
    TransportStallWatch watch(0.75);
    TransportMediaFence fence;
    fence.open();
    watch.admit(1, 0.0, fence.revision);
    fence.close();
    watch.admit(2, 0.0, fence.revision);  // admitted under the closed fence's revision
    fence.open();
    watch.admit(3, 0.0, fence.revision);
    EXPECT_EQ(watch.judge(1.0, fence).stalled, 1) << "only the record of the open fence's revision";

    watch.clear();  // a new generation
    fence.open();
    EXPECT_EQ(watch.admit(1, 5.0, fence.revision), 5.75) << "a cleared watch has no watchdog armed";
    const auto judgement = watch.judge(6.0, fence);
    EXPECT_EQ(judgement.stalled, 1) << "the earlier generation's records are gone";
    EXPECT_EQ(judgement.next, std::nullopt);
}

TEST(TransportLineBufferTest, SplitsLinesAcrossAppendsAndKeepsTheRest) {
    TransportLineBuffer buffer;
    EXPECT_TRUE(buffer.append(bytes("{\"a\":1}\n{\"b\"")));
    EXPECT_EQ(buffer.nextLine(), "{\"a\":1}");
    EXPECT_EQ(buffer.nextLine(), std::nullopt);
    EXPECT_TRUE(buffer.append(bytes(":2}\n\nrest")));
    EXPECT_EQ(buffer.nextLine(), "{\"b\":2}");
    EXPECT_EQ(buffer.nextLine(), "");
    EXPECT_EQ(buffer.nextLine(), std::nullopt);
    EXPECT_EQ(buffer.size(), 4u);
}

TEST(TransportLineBufferTest, HoldsAtMost255999Bytes) {
    TransportLineBuffer buffer;
    EXPECT_TRUE(buffer.append(std::vector<uint8_t>(255'999, 'x')));
    EXPECT_FALSE(buffer.append(bytes("\n"))) << "the next byte is one too many, even a line feed";
    buffer.clear();
    EXPECT_TRUE(buffer.append(std::vector<uint8_t>(255'998, 'x')));
    EXPECT_TRUE(buffer.append(bytes("\n")));
    EXPECT_EQ(buffer.nextLine()->size(), 255'998u);
}

TEST(TransportEventsTest, OnlyObjectsAreEvents) {
    EXPECT_TRUE(TransportEvents::parse(R"({"event":"x"})"));
    EXPECT_TRUE(TransportEvents::parse("{}"));
    for (const char* line : {"", "[]", "3", "\"event\"", "{\"event\":", "null", "{\"a\":\"\xff\"}"}) {
        EXPECT_FALSE(TransportEvents::parse(line)) << line;
    }
    EXPECT_EQ(TransportEvents::name(json{{"event", 3}}), "");

    // The event object is one level; a member may nest 511 more, not 512.
    const auto withMember = [](int levels) {
        return R"({"event":"deep","a":)" + std::string(levels, '[') + std::string(levels, ']') + "}";
    };
    EXPECT_TRUE(TransportEvents::parse(withMember(511)));
    EXPECT_FALSE(TransportEvents::parse(withMember(512)));
}

TEST(TransportEventsTest, InputValidityGivesArrivalAndDeadlineOnlyFromZeroTo2000Ms) {
    const double read = 500.25;
    struct Case {
        json validForMs;
        std::optional<double> deadline;
    };
    const Case cases[] = {{0, read},        {2000, read + 2},      {1500.5, read + 1.5005}, {2000.5, std::nullopt},
                          {-1, std::nullopt}, {"5", std::nullopt}, {nullptr, std::nullopt}, {true, std::nullopt}};
    for (const auto& c : cases) {
        json event{{"event", "input"}};
        if (!c.validForMs.is_null()) event["validForMs"] = c.validForMs;
        const auto prepared = TransportEvents::prepared(event, read);
        if (c.deadline) {
            EXPECT_EQ(prepared["inputReceivedUptime"], read) << c.validForMs;
            EXPECT_DOUBLE_EQ(prepared["inputDeadlineUptime"].get<double>(), *c.deadline) << c.validForMs;
        } else {
            EXPECT_EQ(prepared, event) << c.validForMs;
        }
    }
}

TEST(TransportEventsTest, VideoFeedbackIsStampedAndOtherEventsPassUnchanged) {
    for (const char* name : {"video-rate", "video-diagnostic", "video-bitrate", "video-path"}) {
        EXPECT_EQ(TransportEvents::prepared(json{{"event", name}}, 7.5)["videoReceivedUptime"], 7.5) << name;
    }
    const json other{{"event", "keyframe"}, {"session", "s"}};
    EXPECT_EQ(TransportEvents::prepared(other, 7.5), other);
}

TEST(TransportEventsTest, StartNeedsASessionTextAndAPositiveOfferDeadline) {
    const json failure{{"event", TransportEvents::securityFailure}};
    struct Case {
        json start;
        bool passed;
    };
    const Case cases[] = {
        {{{"event", "start"}, {"session", "s"}, {"offerUntil", 1}}, true},
        {{{"event", "start"}, {"session", "s"}, {"offerUntil", 1.9}}, true},
        {{{"event", "start"}, {"session", "s"}, {"offerUntil", 0.9}}, false},
        {{{"event", "start"}, {"session", "s"}, {"offerUntil", 0}}, false},
        {{{"event", "start"}, {"session", "s"}, {"offerUntil", -5}}, false},
        {{{"event", "start"}, {"session", "s"}, {"offerUntil", "9"}}, false},
        {{{"event", "start"}, {"session", "s"}}, false},
        {{{"event", "start"}, {"session", 1}, {"offerUntil", 9}}, false},
        {{{"event", "start"}, {"offerUntil", 9}}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TransportEvents::prepared(c.start, 1), c.passed ? c.start : failure) << c.start;
    }
}

TEST(TransportEventsTest, IntegerMembersTakeAnyInRangeNumber) {
    const json event{{"int", -7}, {"big", std::numeric_limits<uint64_t>::max()}, {"fraction", -2.7},
                     {"huge", 1e30}, {"text", "1"}, {"flag", true}, {"max", std::numeric_limits<int64_t>::max()}};
    EXPECT_EQ(TransportEvents::integerMember(event, "int"), -7);
    EXPECT_EQ(TransportEvents::integerMember(event, "fraction"), -2);
    EXPECT_EQ(TransportEvents::integerMember(event, "max"), std::numeric_limits<int64_t>::max());
    for (const char* key : {"big", "huge", "text", "flag", "missing"}) {
        EXPECT_EQ(TransportEvents::integerMember(event, key), std::nullopt) << key;
    }
}

TEST(TransportEventsTest, AcceptableOffersHaveTheirLengthDeadlineAndClockBounds) {
    const int64_t wall = 1'780'000'000'000;
    auto acceptable = [&](size_t length, int64_t until, double elapsed = 10) {
        return TransportEvents::acceptable({std::string(length, 's'), until}, wall, elapsed);
    };
    EXPECT_TRUE(acceptable(22, wall + 90'000));
    EXPECT_TRUE(acceptable(80, 1));
    EXPECT_FALSE(acceptable(21, wall));
    EXPECT_FALSE(acceptable(81, wall));
    EXPECT_FALSE(acceptable(30, 0));
    EXPECT_FALSE(acceptable(30, wall + 90'001));
    EXPECT_FALSE(acceptable(30, wall, std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(acceptable(30, wall, std::nan("")));
    // Characters, not bytes: 22 two-byte characters are 44 bytes.
    std::string accented;
    for (int n = 0; n < 22; ++n) accented += "\xc3\xa9";
    EXPECT_TRUE(TransportEvents::acceptable({accented, wall}, wall, 1));
    EXPECT_EQ(TransportEvents::retainedMessage({"abc", 12}), R"({"type":"offer-retained","session":"abc","until":12})");
}

TEST(TransportConfigurationLineTest, AddsTheTransportKeysToThePairing) {
    const HostConfiguration configuration = vantoro::testing::samplePairing();
    const TransportConfigurationLine::Additions additions{
        "1.2.3", {{"A", 5}, {"B", 6}}, 4, *ConnectionRoute::fromRawValue("local")};
    const std::string line = TransportConfigurationLine::build(configuration, additions);
    ASSERT_EQ(line.back(), '\n');
    EXPECT_EQ(line.find('\n'), line.size() - 1);
    EXPECT_NE(line.find(R"("Endpoint":"https:\/\/brasko.example\/")"), std::string::npos) << "the project's JSON writer";
    json expected = vantoro::testing::samplePairingJson();
    expected["ClientVersion"] = "1.2.3";
    expected["SeenSessions"] = json::array({{{"Session", "A"}, {"Until", 5}}, {{"Session", "B"}, {"Until", 6}}});
    expected["BrowserKeys"] = {"BSecondKey", "BThirdKey"};
    expected["ReplayFloor"] = 4;
    expected["Route"] = "local";
    EXPECT_EQ(json::parse(line), expected);
    EXPECT_EQ(TransportConfigurationLine::clientVersion(""), "0.0.0");
    EXPECT_EQ(TransportConfigurationLine::clientVersion("2.0"), "2.0");
}

TEST(TransportConfigurationLineTest, RefusesALineOverTheLimit) {
    HostConfiguration configuration = vantoro::testing::samplePairing();
    configuration.OwnerEmail = "";
    const TransportConfigurationLine::Additions additions{"1", {}, 0, {}};
    const size_t base = TransportConfigurationLine::build(configuration, additions).size();
    configuration.OwnerEmail = std::string(TransportConfigurationLine::limit - base, 'p');
    EXPECT_EQ(TransportConfigurationLine::build(configuration, additions).size(), TransportConfigurationLine::limit);
    configuration.OwnerEmail->push_back('p');
    try {
        TransportConfigurationLine::build(configuration, additions);
        FAIL() << "a line over the limit is refused";
    } catch (const SessionReplayError& error) {
        EXPECT_EQ(error.which(), SessionReplayError::Case::configurationLimit);
    }
}

class ConnectionRouteTest : public vantoro::testing::VantoroTest {};

TEST_F(ConnectionRouteTest, ReadsTheStoredRouteAndAnyForEverythingElse) {
    auto defaults = platform::UserDefaults::standard();
    EXPECT_EQ(ConnectionRoute::current(defaults).rawValue(), "any");
    for (const char* raw : {"local", "tailscale", "any"}) {
        defaults.setString(ConnectionRoute::defaultsKey, raw);
        EXPECT_EQ(ConnectionRoute::current(defaults).rawValue(), raw);
    }
    defaults.setString(ConnectionRoute::defaultsKey, "Local");
    EXPECT_EQ(ConnectionRoute::current(defaults).rawValue(), "any") << "case-sensitive";
    defaults.setInteger(ConnectionRoute::defaultsKey, 1);
    EXPECT_EQ(ConnectionRoute::current(defaults).rawValue(), "any") << "another type";
    EXPECT_FALSE(ConnectionRoute::fromRawValue("TAILSCALE"));
}

}  // namespace
