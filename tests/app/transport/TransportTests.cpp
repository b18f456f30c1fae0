// The transport against the helper double over real pipes.

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "native/App/access/ConnectionRoute.h"
#include "native/App/access/SessionReplayError.h"
#include "native/App/transport/TransportConfigurationLine.h"
#include "native/App/transport/TransportEvents.h"
#include "native/App/transport/TransportLineBuffer.h"
#include "platform/files/UserDefaults.h"
#include "platform/process/PipedProcess.h"
#include "tests/app/transport/TransportFixture.h"

using namespace vantoro;
using namespace vantoro::testing;
using nlohmann::json;

namespace {

constexpr size_t kBlockingPayload = 1 << 20;  // larger than any pipe buffer: its write waits for the reader

std::string sessionId(size_t length) { return std::string(length, 'S'); }

bool processGone(pid_t pid) { return !std::filesystem::exists("/proc/" + std::to_string(pid)); }

std::string hexOf(const std::string& text) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (const unsigned char byte : text) {
        hex.push_back(digits[byte >> 4]);
        hex.push_back(digits[byte & 15]);
    }
    return hex;
}

SessionReplayError::Case startFailure(Transport& transport, const HostConfiguration& pairing) {
    try {
        transport.start(pairing);
    } catch (const SessionReplayError& error) {
        return error.which();
    }
    ADD_FAILURE() << "start must fail";
    return {};
}

TEST_F(TransportTest, LaunchesTheBundleHelperWithOnlyPathAndWritesTheConfigurationLine) {
    auto defaults = platform::UserDefaults::standard();
    defaults.setString(ConnectionRoute::defaultsKey, "tailscale");
    start();
    ASSERT_TRUE(waitUntil([&] { return helper().configuration(1).has_value(); }));

    const auto contract = helper().entries(1, "environment").front();
    EXPECT_EQ(contract["arguments"], json::array());
    EXPECT_EQ(contract["environment"], json::array({"PATH=/usr/bin:/bin"}));
    EXPECT_EQ(contract["descriptors"], json::array({0, 1, 2}));
    EXPECT_EQ(contract["stderr"], "/dev/null");

    json expected = pairingJson();
    expected["ClientVersion"] = "0.1.119";
    expected["SeenSessions"] = json::array();
    expected["BrowserKeys"] = {"BSecondKey", "BThirdKey"};
    expected["ReplayFloor"] = 0;
    expected["Route"] = "tailscale";
    EXPECT_EQ(*helper().configuration(1), expected);
    const auto line = helper().entries(1, "config").front()["config"].get<std::string>();
    EXPECT_EQ(line.find_first_of(" \n"), std::string::npos) << "compact, one line";
}

TEST_F(TransportTest, AbsentVersionAndNoExtraBrowsersGiveTheirDefaults) {
    useBundleVersion(std::nullopt);
    HostConfiguration minimal = pairing();
    minimal.EnrollmentApproval.reset();
    minimal.BrowserName.reset();
    minimal.OwnerEmail.reset();
    minimal.PairedAt.reset();
    minimal.ExtraBrowsers.reset();
    transport().start(minimal);
    ASSERT_TRUE(waitUntil([&] { return helper().configuration(1).has_value(); }));
    const auto config = *helper().configuration(1);
    EXPECT_EQ(config["ClientVersion"], "0.0.0");
    EXPECT_EQ(config["BrowserKeys"], json::array());
    EXPECT_EQ(config["Route"], "any");
    std::set<std::string> keys;
    for (const auto& [key, value] : config.items()) keys.insert(key);
    EXPECT_EQ(keys, (std::set<std::string>{"Endpoint", "DeviceID", "PrivateKey", "BrowserKey", "ClientVersion",
                                           "SeenSessions", "BrowserKeys", "ReplayFloor", "Route"}));
}

TEST_F(TransportTest, ConfigurationLineOfExactlyTheLimitIsWrittenAndOneByteMoreIsRefusedBeforeLaunch) {
    // Pad the owner's e-mail so the line, line feed included, is exactly the limit.
    HostConfiguration padded = pairing();
    padded.OwnerEmail = "";
    const TransportConfigurationLine::Additions additions{"0.1.119", {}, 0, ConnectionRoute{}};
    const size_t base = TransportConfigurationLine::build(padded, additions).size();
    padded.OwnerEmail = std::string(TransportConfigurationLine::limit - base, 'a');
    transport().start(padded);
    ASSERT_TRUE(waitUntil([&] { return helper().configuration(1).has_value(); }));
    EXPECT_EQ(helper().entries(1, "config").front()["config"].get<std::string>().size() + 1, TransportConfigurationLine::limit);

    padded.OwnerEmail = std::string(TransportConfigurationLine::limit - base + 1, 'a');
    EXPECT_EQ(startFailure(transport(), padded), SessionReplayError::Case::configurationLimit);
    EXPECT_FALSE(transport().helperProcess());
    EXPECT_FALSE(std::filesystem::exists(helper().helper().string() + ".launch.2")) << "no second helper launched";
    transport().frame(bytes("{}"), 3, 0);  // no writer: dropped
}

TEST_F(TransportTest, MissingOrNonExecutableHelperIsInvalidEvidence) {
    std::filesystem::remove(helper().helper());
    EXPECT_EQ(startFailure(transport(), pairing()), SessionReplayError::Case::invalidEvidence);
    std::ofstream(helper().helper()) << "#!/bin/sh\n";
    ::chmod(helper().helper().c_str(), 0644);
    EXPECT_EQ(startFailure(transport(), pairing()), SessionReplayError::Case::invalidEvidence);
    EXPECT_FALSE(transport().readyForVideo(0));
}

TEST_F(TransportTest, RecordsOfEveryKindAreFramedByteExactly) {
    start();
    transport().openMediaFence();
    const std::string video("\x00\x00\x00\x01\x67\xff\x10", 7);
    const std::string audio("\xfc\x01\x02", 3);
    const std::vector<std::pair<uint8_t, std::string>> messages{
        {3, R"({"type":"display-ready","session":"s"})"},
        {4, R"({"type":"input-result","session":"s"})"},
        {5, R"({"type":"front-app","session":"s"})"},
        {6, R"({"type":"clipboard-text","session":"s","text":"\u00e9"})"},
        {9, ""}};  // any other kind is written as a message record
    transport().frame(bytes(video), 1, 0x0102030405060708);
    transport().frame(bytes(audio), 2, 0);
    for (const auto& [kind, payload] : messages) transport().frame(bytes(payload), kind, 0);
    transport().frame(bytes("x"), 5, -2);
    transport().waitUntilWritten();
    ASSERT_TRUE(waitUntil([&] { return helper().records(1).size() == 8; }));

    std::string expected;
    auto append = [&](uint8_t kind, const std::string& length, const std::string& time, const std::string& payload) {
        expected += static_cast<char>(kind) + length + time + payload;
    };
    append(1, std::string("\x00\x00\x00\x07", 4), "\x01\x02\x03\x04\x05\x06\x07\x08", video);
    append(2, std::string("\x00\x00\x00\x03", 4), std::string(8, '\0'), audio);
    for (const auto& [kind, payload] : messages) {
        append(kind, std::string("\x00\x00\x00", 3) + static_cast<char>(payload.size()), std::string(8, '\0'), payload);
    }
    append(5, std::string("\x00\x00\x00\x01", 4), std::string(7, '\xff') + '\xfe', "x");

    const auto input = helper().input(1);
    const std::string received(input.begin(), input.end());
    const size_t configEnd = received.find('\n');
    ASSERT_NE(configEnd, std::string::npos);
    EXPECT_EQ(hexOf(received.substr(configEnd + 1)), hexOf(expected));
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(causes().empty());
}

TEST_F(TransportTest, AcceptedOfferIsAnsweredOnceAndReachesTheNextHelper) {
    const int64_t wall = clock().wallMilliseconds();
    const std::string session = sessionId(30);
    helper().script({"emit {\"event\":\"offer-accepted\",\"session\":\"" + session + "\",\"until\":" + std::to_string(wall + 60'000) + "}",
                     "emit {\"event\":\"offer-accepted\",\"session\":\"" + session + "\",\"until\":" + std::to_string(wall + 30'000) + "}"},
                    1);
    start();
    ASSERT_TRUE(waitUntil([&] { return helper().records(1).size() == 2; }));
    const auto first = helper().records(1);
    for (size_t n = 0; n < 2; ++n) EXPECT_EQ(first[n]["kind"], 8);
    EXPECT_EQ(first[0]["hex"], hexOf(R"({"type":"offer-retained","session":")" + session + R"(","until":)" + std::to_string(wall + 60'000) + "}"));
    EXPECT_EQ(first[1]["hex"], hexOf(R"({"type":"offer-retained","session":")" + session + R"(","until":)" + std::to_string(wall + 30'000) + "}"))
        << "the answer carries the deadline just received";
    EXPECT_EQ(transport().replay().entries.at(session).until, wall + 60'000) << "the larger deadline is kept";
    EXPECT_TRUE(events.empty()) << "an accepted offer is never passed on";

    const pid_t old = *transport().helperProcess();
    start();
    ASSERT_TRUE(waitUntil([&] { return helper().configuration(2).has_value(); }));
    EXPECT_EQ((*helper().configuration(2))["SeenSessions"], json::array({{{"Session", session}, {"Until", wall + 60'000}}}));
    EXPECT_EQ((*helper().configuration(2))["ReplayFloor"], 0);
    EXPECT_TRUE(waitUntil([&] { return processGone(old); })) << "the old helper was terminated";
    settle();
    EXPECT_TRUE(events.empty()) << "the old helper's end belongs to a past generation";
}

TEST_F(TransportTest, InvalidOffersAndStartsBecomeSecurityFailures) {
    const int64_t wall = clock().wallMilliseconds();
    auto offer = [](const std::string& session, const std::string& until) {
        return "emit {\"event\":\"offer-accepted\",\"session\":\"" + session + "\",\"until\":" + until + "}";
    };
    helper().script({offer(sessionId(21), std::to_string(wall + 1000)), offer(sessionId(81), std::to_string(wall + 1000)),
                     offer(sessionId(22), "0"), offer(sessionId(22), std::to_string(wall + 90'001)),
                     offer(sessionId(22), "\"" + std::to_string(wall + 1000) + "\""),
                     R"(emit {"event":"offer-accepted","session":"SSSSSSSSSSSSSSSSSSSSSSSS"})",
                     R"(emit {"event":"start","session":"abc"})", R"(emit {"event":"start","session":"abc","offerUntil":0})",
                     R"(emit {"event":"start","session":7,"offerUntil":5})",
                     offer(sessionId(22), std::to_string(wall + 90'000)), offer(sessionId(80), std::to_string(wall + 1000)),
                     R"(emit {"event":"start","session":"abc","offerUntil":1.5})"});
    start();
    ASSERT_TRUE(waitUntil([&] { return count("start") == 1; }));
    EXPECT_EQ(count(TransportEvents::securityFailure), 9);
    EXPECT_EQ(events.size(), 10u) << "no offer-accepted is passed on";
    EXPECT_EQ(events.back(), (json{{"event", "start"}, {"session", "abc"}, {"offerUntil", 1.5}}));
    ASSERT_TRUE(waitUntil([&] { return helper().records(1).size() == 2; })) << "the two valid offers are answered";
    EXPECT_EQ(transport().replay().entries.size(), 2u);
}

TEST_F(TransportTest, SplitJoinedAndBrokenLinesAreDeliveredInOrderWithArrivalStamps) {
    helper().script({R"(write {"event":"one"}<LF>{"event":"vid)", "sleep 30",
                     R"(write eo-rate","fps":30}<LF>not json<LF>[1,2]<LF><LF>{"n":1}<LF>)",
                     R"(emit {"event":"input","validForMs":1500}<LF>{"event":"input","validForMs":"5"})"});
    start();
    ASSERT_TRUE(waitUntil([&] { return events.size() == 5; }));
    const double uptime = clock().uptimeSeconds();
    EXPECT_EQ(events[0], (json{{"event", "one"}}));
    EXPECT_EQ(events[1], (json{{"event", "video-rate"}, {"fps", 30}, {"videoReceivedUptime", uptime}}));
    EXPECT_EQ(events[2], (json{{"n", 1}})) << "an object without an event is passed on";
    EXPECT_EQ(events[3], (json{{"event", "input"}, {"validForMs", 1500}, {"inputReceivedUptime", uptime},
                               {"inputDeadlineUptime", uptime + 1.5}}));
    EXPECT_EQ(events[4], (json{{"event", "input"}, {"validForMs", "5"}}));
}

TEST_F(TransportTest, ALineNestedTooDeepIsNoEventAndTheNextLineStillIs) {
    // 120,000 nested arrays fit the line buffer; copying or writing such a
    // value back would recurse once per level.
    const int levels = 120'000;
    const std::string deep = R"({"event":"deep","a":)" + std::string(levels, '[') + std::string(levels, ']') + "}";
    ASSERT_LT(deep.size() + 1, TransportLineBuffer::limit);
    helper().script({"write " + deep + "<LF>", R"(emit {"event":"after"})"});
    start();
    ASSERT_TRUE(waitForEvent("after"));
    EXPECT_EQ(eventNames(), std::vector<std::string>{"after"});
    EXPECT_TRUE(causes().empty());
}

TEST_F(TransportTest, LongestLineIsKeptAndOneByteMoreMeansTheHelperIsGone) {
    // 255,999 bytes with the line feed is the most the buffer holds.
    const std::string prefix = R"({"event":"big","pad":")";
    const std::string fits = prefix + std::string(255'998 - prefix.size() - 2, 'p') + "\"}";
    helper().script({"write " + fits + "<LF>"}, 1);
    helper().script({"write " + fits + "p<LF>"}, 2);
    start();
    ASSERT_TRUE(waitForEvent("big"));
    EXPECT_TRUE(causes().empty());

    stopOnExit = true;
    start();
    ASSERT_TRUE(waitForEvent(TransportEvents::exit));
    settle();
    EXPECT_EQ(causes(), std::vector<std::string>{"exitOverflow"});
    EXPECT_EQ(count(TransportEvents::exit), 1);
    EXPECT_EQ(count("big"), 1);
}

// Without a stop on the exit the transport keeps the helper, but an overflow
// ends its output for good: what the helper writes after it, a valid line or
// the end of its output, reports nothing more.
TEST_F(TransportTest, NothingTheHelperWritesAfterAnOverflowIsReported) {
    helper().script({"fill 256000", "emit {\"event\":\"after\"}", "close-output", "note closed"});
    start();
    ASSERT_TRUE(waitForEvent(TransportEvents::exit));
    ASSERT_TRUE(waitUntil([&] { return !helper().entries(1, "note").empty(); }));
    // The line and the end of the output are in the pipe now. The watcher
    // reports the end only after the output-end grace (the helper goes on
    // running), and after an overflow the transport reports neither: nothing
    // marks that they arrived, and the helper's termination, the one later
    // report, would be reported itself. So this waits out the grace, with room
    // for the watcher to hand the end over, and then lets the queued work run.
    waitUntil([] { return false; }, platform::PipedProcess::outputEndGrace + std::chrono::milliseconds(300));
    settle();
    EXPECT_EQ(causes(), std::vector<std::string>{"exitOverflow"});
    EXPECT_EQ(count(TransportEvents::exit), 1);
    EXPECT_EQ(count("after"), 0);
    EXPECT_EQ(eventNames().back(), TransportEvents::exit) << "an event came after the exit";
}

struct Ending {
    const char* name;
    std::vector<std::string> script;
    bool sendsRecord;  // the end shows only when a record is written
    const char* cause;
    friend void PrintTo(const Ending& ending, std::ostream* out) { *out << ending.name; }
};

class TransportEndingTest : public TransportTest, public ::testing::WithParamInterface<Ending> {};

TEST_P(TransportEndingTest, EachWayTheHelperEndsGivesItsCauseWordAndOneExit) {
    stopOnExit = true;
    auto script = GetParam().script;
    script.insert(script.begin(), "await-config");  // the start itself succeeds
    helper().script(script);
    start();
    if (GetParam().sendsRecord) {
        ASSERT_TRUE(waitUntil([&] { return !helper().entries(1, "note").empty(); }));
        transport().frame(bytes("{}"), 5, 0);
    }
    ASSERT_TRUE(waitForEvent(TransportEvents::exit));
    const pid_t pid = transport().helperProcess().value_or(0);
    EXPECT_EQ(pid, 0) << "the exit stopped the transport";
    settle();
    EXPECT_EQ(causes(), std::vector<std::string>{GetParam().cause});
    EXPECT_EQ(count(TransportEvents::exit), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Endings, TransportEndingTest,
    ::testing::Values(Ending{"ExitStatus", {"exit 3"}, false, "exitStatus3"},
                      Ending{"ExitZero", {"emit {\"event\":\"bye\"}", "exit 0"}, false, "exitStatus0"},
                      Ending{"Killed", {"signal 9"}, false, "exitStatus9"},
                      Ending{"Terminated", {"signal 15"}, false, "exitStatus15"},
                      Ending{"OutputClosed", {"close-output"}, false, "exitEOF"},
                      Ending{"Overflow", {"fill 256000"}, false, "exitOverflow"},
                      Ending{"InputClosed", {"hold-input /nonexistent", "close-input", "note closed"}, true,
                             "exitWrite"}),
    [](const ::testing::TestParamInfo<Ending>& info) { return std::string(info.param.name); });

TEST_F(TransportTest, FourthQueuedVideoEndsTheVideoWithOneExit) {
    helper().script({"hold-input " + helper().marker("read").string() + " 13"});
    start();
    transport().openMediaFence();
    EXPECT_TRUE(transport().readyForVideo(0));
    EXPECT_TRUE(transport().readyForVideo(1));
    EXPECT_FALSE(transport().readyForVideo(2));
    transport().frame(std::vector<uint8_t>(kBlockingPayload, 0), 1, 0);
    // The helper holds once the first record's header arrived: that record is being written.
    ASSERT_TRUE(waitOutsideEventLoop([&] { return !helper().entries(1, "holding").empty(); }));
    for (int n = 1; n < 3; ++n) transport().frame(std::vector<uint8_t>(kBlockingPayload, uint8_t(n)), 1, n);
    EXPECT_FALSE(transport().readyForVideo(0));
    transport().frame(std::vector<uint8_t>(10, 3), 1, 3);
    EXPECT_EQ(causes().front(), "exitQueued");
    transport().frame(bytes("{}"), 3, 0);  // after a video failure nothing is written

    ASSERT_TRUE(waitForEvent(TransportEvents::exit));
    settle();  // the stall watchdogs come due
    EXPECT_EQ(count(TransportEvents::exit), 1);
    helper().touch("read");
    transport().waitUntilWritten();
    ASSERT_TRUE(waitUntil([&] { return helper().records(1).size() == 1; }));
    EXPECT_EQ(helper().records(1)[0]["pts"], 0) << "only the record already being written went through";
    EXPECT_EQ(events.size(), 1u);
}

TEST_F(TransportTest, FourthQueuedAudioIsDroppedSilently) {
    helper().script({"hold-input " + helper().marker("read").string()});
    start();
    transport().openMediaFence();
    transport().frame(std::vector<uint8_t>(kBlockingPayload, 0), 3, 0);  // holds the pipe, not the media queue
    for (int n = 1; n <= 4; ++n) transport().frame(std::vector<uint8_t>{uint8_t(n)}, 2, 0);
    EXPECT_FALSE(transport().readyForVideo(0)) << "three media records wait";
    helper().touch("read");
    transport().waitUntilWritten();
    ASSERT_TRUE(waitUntil([&] { return helper().records(1).size() == 4; }));
    settle();
    std::vector<std::string> audio;
    for (const auto& record : helper().records(1)) {
        if (record["kind"] == 2) audio.push_back(record["hex"]);
    }
    EXPECT_EQ(audio, (std::vector<std::string>{"01", "02", "03"}));
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(causes().empty());
    EXPECT_TRUE(transport().readyForVideo(0));
}

TEST_F(TransportTest, MediaAdmittedUnderAnEarlierFenceRevisionIsDropped) {
    helper().script({"hold-input " + helper().marker("read").string()});
    start();
    transport().frame(bytes("closed"), 1, 1);  // fence closed: dropped at once
    transport().openMediaFence();
    transport().frame(std::vector<uint8_t>(kBlockingPayload, 0), 3, 0);
    transport().frame(bytes("old video"), 1, 2);
    transport().frame(bytes("old audio"), 2, 0);
    transport().closeMediaFence();
    transport().openMediaFence();
    // The dropped records still count against the queue until their turn.
    transport().frame(bytes("new audio"), 2, 0);
    transport().frame(bytes("new video"), 1, 3);
    transport().frame(bytes("{}"), 4, 0);
    helper().touch("read");
    transport().waitUntilWritten();
    ASSERT_TRUE(waitUntil([&] { return helper().records(1).size() == 4; }));
    settle();
    const auto records = helper().records(1);
    EXPECT_EQ(records[1]["hex"], hexOf("new audio"));
    EXPECT_EQ(records[2]["hex"], hexOf("new video"));
    EXPECT_EQ(records[3]["kind"], 4);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(causes().empty());
}

TEST_F(TransportTest, VideoOlderThanAQuarterSecondWhenItsTurnComesIsLate) {
    helper().script({"hold-input " + helper().marker("read").string()});
    start();
    transport().openMediaFence();
    transport().frame(std::vector<uint8_t>(kBlockingPayload, 0), 3, 0);
    transport().frame(bytes("fresh"), 1, 1);
    clock().advance(std::chrono::milliseconds(251));
    helper().touch("read");
    transport().waitUntilWritten();
    EXPECT_EQ(causes(), std::vector<std::string>{"exitLate"});
    ASSERT_TRUE(waitForEvent(TransportEvents::exit));
    settle();
    EXPECT_EQ(count(TransportEvents::exit), 1);
    // The helper logs the large record once it has read all of it, which can
    // lag behind the transport's write under load.
    ASSERT_TRUE(waitOutsideEventLoop([&] { return !helper().records(1).empty(); }));
    EXPECT_EQ(helper().records(1).size(), 1u) << "the late frame is not written";
}

TEST_F(TransportTest, VideoNotWrittenWithinThreeQuartersOfASecondIsStalled) {
    double gap = 0;
    transport().setVideoWriteGapHandler([&](double seconds) { gap = seconds; });
    // The helper holds once it has read "a", "b" and the header of the third record.
    helper().script({"hold-input " + helper().marker("read").string() + " 41"});
    start();
    transport().openMediaFence();
    transport().frame(bytes("a"), 1, 0);
    transport().waitUntilWritten();  // small records fit the pipe
    clock().advance(std::chrono::milliseconds(100));
    transport().frame(bytes("b"), 1, 0);
    transport().waitUntilWritten();
    EXPECT_NEAR(gap, 0.1, 1e-9);
    transport().frame(std::vector<uint8_t>(kBlockingPayload, 0), 1, 0);
    ASSERT_TRUE(waitOutsideEventLoop([&] { return !helper().entries(1, "holding").empty(); }));
    ASSERT_TRUE(waitForEvent(TransportEvents::exit));
    EXPECT_EQ(causes(), std::vector<std::string>{"exitStalled"});
    EXPECT_FALSE(transport().readyForVideo(0));
    helper().touch("read");
}

// A producer waiting for room wakes when the video can go on or never will.
TEST_F(TransportTest, AWaitForVideoReadinessEndsWhenARecordIsWrittenOrTheVideoCannotGoOn) {
    struct Case {
        const char* name;
        std::function<void(Transport&, HelperDouble&)> change;
        bool ready;
    };
    const std::vector<Case> cases{
        {"written", [](Transport&, HelperDouble& helper) { helper.touch("read"); }, true},
        {"overflow",
         [](Transport& transport, HelperDouble&) {
             for (int n = 2; n < 4; ++n) transport.frame(bytes("late"), 1, n);
         },
         false},
        {"stopped", [](Transport& transport, HelperDouble&) { transport.stop(); }, false},
    };
    int launch = 0;
    for (const auto& check : cases) {
        SCOPED_TRACE(check.name);
        ++launch;
        helper().script({"hold-input " + helper().marker("read").string() + " 13"});
        start();
        transport().openMediaFence();
        EXPECT_TRUE(transport().waitUntilReadyForVideo(0, std::chrono::nanoseconds(0))) << "ready at once";
        transport().frame(std::vector<uint8_t>(kBlockingPayload, 0), 1, 0);
        ASSERT_TRUE(waitOutsideEventLoop([&] { return !helper().entries(launch, "holding").empty(); }));
        transport().frame(std::vector<uint8_t>(kBlockingPayload, 1), 1, 1);
        EXPECT_FALSE(transport().waitUntilReadyForVideo(0, std::chrono::milliseconds(1))) << "two video records wait";

        std::atomic<bool> waited = false;
        bool ready = false;
        std::thread producer([&] {
            ready = transport().waitUntilReadyForVideo(0, std::chrono::minutes(10));
            waited = true;
        });
        check.change(transport(), helper());
        const bool woke = waitOutsideEventLoop([&] { return waited.load(); });
        if (!woke) transport().stop();  // lets the producer go, so that the case can fail
        producer.join();
        EXPECT_TRUE(woke) << "the waiting producer was not woken";
        EXPECT_EQ(ready, check.ready);
        helper().touch("read");
        transport().stop();
        transport().waitUntilWritten();  // the case's records leave the queue limits before the next start
        settle();
        std::filesystem::remove(helper().marker("read"));
    }
}

TEST_F(TransportTest, NothingOfAStoppedHelperIsDelivered) {
    helper().script({"hold-input /nonexistent", "await-config", R"(emit {"event":"one"}<LF>{"event":"two"})", "note emitted", "sleep 20",
                     "close-output", "exit 4"});
    start();
    transport().openMediaFence();
    transport().frame(std::vector<uint8_t>(kBlockingPayload, 0), 1, 0);  // stalls: its watchdog is pending
    ASSERT_TRUE(waitOutsideEventLoop([&] { return !helper().entries(1, "note").empty(); }));
    const pid_t pid = *transport().helperProcess();
    transport().stop();
    EXPECT_FALSE(transport().mediaFence().allowed);
    ASSERT_TRUE(waitUntil([&] { return processGone(pid); }));
    settle();
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(causes().empty());
    transport().frame(bytes("{}"), 3, 0);  // no writer after a stop
    EXPECT_FALSE(transport().readyForVideo(0));
}

// The stop inside the destructor ends the helper while the pipe is full: the
// write under way fails on the write queue and hands its report to the main
// thread, taking the transport's weak handle as it goes. The transport stays
// whole until that record has finished, so the report finds it gone and says
// nothing. (Under ThreadSanitizer, scripts/tsan.sh, a handle released before
// the queue ends is a race with that copy.)
TEST_F(TransportTest, AWriteThatFailsWhileTheTransportIsDestroyedReachesNobody) {
    helper().script({"hold-input " + helper().marker("read").string() + " 13"});
    start();
    transport().frame(std::vector<uint8_t>(kBlockingPayload, 0), 3, 0);
    // The helper holds once the record's header arrived: the rest waits in the write.
    ASSERT_TRUE(waitOutsideEventLoop([&] { return !helper().entries(1, "holding").empty(); }));
    const pid_t pid = *transport().helperProcess();
    destroyTransport();
    EXPECT_TRUE(processGone(pid)) << "the helper is reaped";
    EXPECT_EQ(helper().records(1).size(), 0u) << "the record was cut off";
    settle();
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(causes().empty());
}

TEST_F(TransportTest, ClockRollbackLeavesTheRunningHelperAlone) {
    start();
    const pid_t pid = *transport().helperProcess();
    clock().setWallMilliseconds(clock().wallMilliseconds() - 10'000);
    EXPECT_EQ(startFailure(transport(), pairing()), SessionReplayError::Case::clockRollback);
    EXPECT_EQ(transport().helperProcess(), pid);
    transport().frame(bytes("{}"), 3, 0);
    transport().waitUntilWritten();
    EXPECT_TRUE(waitUntil([&] { return helper().records(1).size() == 1; })) << "the running helper still takes records";
}

}  // namespace
