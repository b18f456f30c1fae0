#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "native/App/canvas/CaptureViewportRequests.h"

using namespace vantoro;
using Requests = CaptureViewportRequests;
using Json = Requests::Dictionary;
using Phase = Requests::Phase;

namespace {

const std::string kPortraitId = "portrait-request-000001";
const std::string kFlipId = "landscape-request-00002";

Json request(int64_t width, int64_t height, const std::string& id, int64_t scale = 2, bool onVirtual = true) {
    return Json{{"virtual", onVirtual}, {"scale", scale}, {"width", width}, {"height", height}, {"requestId", id}};
}

Json withMember(Json base, const char* key, Json value) {
    base[key] = std::move(value);
    return base;
}

Requests portraitCapture() {
    Requests requests;
    requests.begin(request(1170, 2532, kPortraitId));
    return requests;
}

}  // namespace

TEST(CaptureViewportRequestsTest, ValidResizeNeedsEveryMemberWithItsType) {
    const Json valid = request(1170, 2532, kPortraitId);
    struct Case {
        const char* name;
        Json input;
        bool valid;
    };
    const Case cases[] = {
        {"phone portrait", valid, true},
        {"id of 22", withMember(valid, "requestId", std::string(22, 'a')), true},
        {"id of 80", withMember(valid, "requestId", std::string(80, 'a')), true},
        {"id of 21", withMember(valid, "requestId", std::string(21, 'a')), false},
        {"id of 81", withMember(valid, "requestId", std::string(81, 'a')), false},
        {"id a number", withMember(valid, "requestId", 1234567890123456789), false},
        {"scale 2 as a double", withMember(valid, "scale", 2.0), false},
        {"scale 3", withMember(valid, "scale", 3), false},
        {"virtual a string", withMember(valid, "virtual", "true"), false},
        {"virtual absent", Json{{"scale", 2}, {"width", 1170}, {"height", 2532}, {"requestId", kPortraitId}}, false},
        {"width a string", withMember(valid, "width", "1170"), false},
        {"width 639", withMember(valid, "width", 639), false},
        {"height 359", withMember(request(1170, 359, kPortraitId), "scale", 1), false},
        {"longer side 3841", request(1170, 3841, kPortraitId), false},
        {"shorter side 2161", request(2200, 2161, kPortraitId), false},
        {"longest acceptable", request(3840, 2160, kPortraitId), true},
        {"not an object", Json::array({1170, 2532}), false},
    };
    for (const auto& c : cases) EXPECT_EQ(Requests::validResize(c.input), c.valid) << c.name;
}

TEST(CaptureViewportRequestsTest, BeginReadsTheRequestWithDefaults) {
    Requests requests = portraitCapture();
    EXPECT_EQ(requests.virtual_, true);
    EXPECT_EQ(requests.scale, 2);
    EXPECT_EQ(requests.sourceRequest, kPortraitId);
    EXPECT_EQ(std::tie(requests.initialWidth, requests.initialHeight, requests.latestWidth, requests.latestHeight),
              std::make_tuple(1170, 2532, 1170, 2532));

    requests.begin(Json{{"virtual", "yes"}, {"scale", 2.0}, {"width", 1.5e3}});
    EXPECT_EQ(requests.virtual_, false);
    EXPECT_EQ(requests.scale, 1);
    EXPECT_EQ(requests.sourceRequest, std::nullopt);
    EXPECT_EQ(std::tie(requests.initialWidth, requests.initialHeight), std::make_tuple(0, 0));
}

TEST(CaptureViewportRequestsTest, OrientationTransitionsFlipTheViewportByATenth) {
    const Requests requests = portraitCapture();
    struct Case {
        const char* name;
        Json input;
        bool transition;
    };
    const Case cases[] = {
        {"portrait to landscape", request(2532, 1170, kFlipId), true},
        {"neither portrait nor landscape", request(1180, 1200, kFlipId), false},
        {"landscape within a tenth of the width", request(1200, 1000, kFlipId), false},
        {"still portrait", request(1179, 2556, kFlipId), false},
        {"another scale", request(2532, 1170, kFlipId, 1), false},
        {"another display", request(2532, 1170, kFlipId, 2, false), false},
        {"invalid resize", withMember(request(2532, 1170, kFlipId), "requestId", "short"), false},
    };
    for (const auto& c : cases) EXPECT_EQ(requests.orientationTransition(c.input), c.transition) << c.name;

    Requests physical;
    physical.begin(request(1170, 2532, kPortraitId, 2, false));
    EXPECT_FALSE(physical.orientationTransition(request(2532, 1170, kFlipId, 2, false))) << "only on the virtual display";
}

TEST(CaptureViewportRequestsTest, RetainedResizeBecomesThePendingAnswer) {
    Requests requests = portraitCapture();
    EXPECT_FALSE(requests.retainSource(request(2532, 1170, kFlipId))) << "an orientation flip needs a new capture";
    EXPECT_FALSE(requests.retainSource(request(1179, 2556, kFlipId, 1))) << "another scale needs a new capture";
    EXPECT_EQ(requests.pendingRequest, std::nullopt);

    ASSERT_TRUE(requests.retainSource(request(1179, 2556, kFlipId)));
    EXPECT_EQ(requests.pendingRequest, kFlipId);
    EXPECT_EQ(requests.metadata(), (Json{{"initialWidth", 1170},
                                         {"initialHeight", 2532},
                                         {"latestWidth", 1179},
                                         {"latestHeight", 2556},
                                         {"retainedSource", true},
                                         {"aspectChanged", false}}));
    EXPECT_EQ(requests.reply("fallback"), kFlipId);
    EXPECT_EQ(requests.reply("fallback"), "fallback") << "the pending answer is consumed";
    EXPECT_EQ(requests.reply(std::nullopt), std::nullopt);

    ASSERT_TRUE(requests.retainSource(request(1600, 2532, kFlipId)));
    EXPECT_EQ(requests.metadata()["aspectChanged"], true);
    EXPECT_EQ(portraitCapture().metadata()["retainedSource"], false);
}

TEST(CaptureViewportRequestsTest, FlipWhileConnectingIsHeldAndRepeatsAreAbsorbed) {
    Requests requests = portraitCapture();
    const Json flip = request(2532, 1170, kFlipId);
    const double now = 10;

    EXPECT_TRUE(requests.deferOrientationIfNeeded(flip, Phase::connecting, now + 0.5, now));
    ASSERT_TRUE(requests.deferredOrientation);
    EXPECT_EQ(requests.deferredOrientation->display, flip);
    EXPECT_EQ(requests.deferredOrientation->deadline, now + 0.5);

    EXPECT_TRUE(requests.deferOrientationIfNeeded(flip, Phase::connecting, now + 0.9, now + 0.1)) << "repeat";
    EXPECT_EQ(requests.deferredOrientation->deadline, now + 0.5) << "a repeat keeps the held flip as it was";
    EXPECT_TRUE(requests.deferOrientationIfNeeded(flip, Phase::other, now + 0.9, now + 0.1))
        << "a repeat is absorbed once connected too";
    EXPECT_FALSE(requests.deferOrientationIfNeeded(withMember(flip, "requestId", "short"), Phase::connecting, now + 1, now));
    EXPECT_TRUE(requests.deferredOrientation) << "an invalid request leaves the held flip";
    EXPECT_FALSE(
        requests.deferOrientationIfNeeded(request(2532, 1170, "another-mode-request-03", 1), Phase::connecting, now + 1, now));
    EXPECT_TRUE(requests.deferredOrientation) << "a request of another mode leaves the held flip";

    // The same id with another canvas contradicts the held flip: both are dropped, nothing is started.
    EXPECT_TRUE(requests.deferOrientationIfNeeded(request(2400, 1170, kFlipId), Phase::connecting, now + 1, now + 0.2));
    EXPECT_FALSE(requests.deferredOrientation);
}

TEST(CaptureViewportRequestsTest, FlipIsNotHeldWithoutATimelyDeadlineOrOnceConnected) {
    const Json flip = request(2532, 1170, kFlipId);
    const double now = 10;
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        Phase phase;
        double deadline, now;
    };
    const Case cases[] = {
        {"connected", Phase::other, now + 1, now},        {"deadline absent", Phase::connecting, 0, now},
        {"deadline passed", Phase::connecting, now, now}, {"deadline infinite", Phase::connecting, infinity, now},
        {"clock negative", Phase::connecting, now, -1},   {"clock not finite", Phase::connecting, now, infinity},
    };
    for (const auto& c : cases) {
        Requests requests = portraitCapture();
        EXPECT_FALSE(requests.deferOrientationIfNeeded(flip, c.phase, c.deadline, c.now)) << c.name;
        EXPECT_FALSE(requests.deferredOrientation) << c.name;
    }

    // A held flip is dropped by a request it no longer applies to, and kept when only the deadline fails.
    Requests requests = portraitCapture();
    ASSERT_TRUE(requests.deferOrientationIfNeeded(flip, Phase::connecting, now + 1, now));
    EXPECT_FALSE(requests.deferOrientationIfNeeded(request(2532, 1170, "landscape-request-00003"), Phase::connecting, now, now));
    EXPECT_EQ(requests.deferredOrientation->display, flip);
    EXPECT_FALSE(
        requests.deferOrientationIfNeeded(request(1179, 2556, "portrait-request-000004"), Phase::connecting, now + 1, now));
    EXPECT_FALSE(requests.deferredOrientation);
}

TEST(CaptureViewportRequestsTest, HeldFlipIsTakenOnlyWhileDueAndStillAChange) {
    const Json flip = request(2532, 1170, kFlipId);
    const auto holding = [&] {
        Requests requests = portraitCapture();
        EXPECT_TRUE(requests.deferOrientationIfNeeded(flip, Phase::connecting, 11, 10));
        return requests;
    };
    Requests requests = holding();
    EXPECT_EQ(requests.takeDeferredOrientation(10.5), flip);
    EXPECT_EQ(requests.takeDeferredOrientation(10.5), std::nullopt) << "taking clears it";

    requests = holding();
    EXPECT_EQ(requests.takeDeferredOrientation(11), std::nullopt) << "expired";
    EXPECT_FALSE(requests.deferredOrientation);

    requests = holding();
    requests.latestWidth = 2400;  // the running capture already serves a landscape viewport
    requests.latestHeight = 1170;
    EXPECT_EQ(requests.takeDeferredOrientation(10.5), std::nullopt);
    EXPECT_FALSE(requests.deferredOrientation);

    // The capture fell back to the physical display: the flip is another mode now, and is taken
    // unless it is the very request the capture started from.
    requests = holding();
    requests.virtual_ = false;
    EXPECT_EQ(requests.takeDeferredOrientation(10.5), flip);
    requests = holding();
    requests.virtual_ = false;
    requests.sourceRequest = kFlipId;
    EXPECT_EQ(requests.takeDeferredOrientation(10.5), std::nullopt);
}

TEST(CaptureViewportRequestsTest, ResumeTicketMatchesOnlyTheSameConnectedSession) {
    using Ticket = Requests::ResumeTicket;
    const Ticket ticket{4, 2, "session-000000000000000001", 1'780'000'000'000};
    EXPECT_TRUE(ticket.matches(Ticket::Access::on, "connected", ticket));
    EXPECT_FALSE(ticket.matches(Ticket::Access::off, "connected", ticket));
    EXPECT_FALSE(ticket.matches(Ticket::Access::on, "connecting", ticket));
    for (Ticket other : {Ticket{5, 2, ticket.session, ticket.offerUntil}, Ticket{4, 3, ticket.session, ticket.offerUntil},
                         Ticket{4, 2, "session-000000000000000002", ticket.offerUntil}, Ticket{4, 2, ticket.session, 1}}) {
        EXPECT_FALSE(ticket.matches(Ticket::Access::on, "connected", other));
    }
    const Ticket empty{4, 2, "", 0};
    EXPECT_FALSE(empty.matches(Ticket::Access::on, "connected", empty));
}
