#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include "native/App/pairing/MacError.h"
#include "native/App/pairing/TransportError.h"
#include "platform/encoding/JsonWriter.h"
#include "tests/app/pairing/GatedClock.h"
#include "tests/app/pairing/WebsiteTest.h"

using nlohmann::ordered_json;
using namespace vantoro;
using namespace vantoro::testing;

namespace {

const std::string kAddressSentence = "Enter the independent Brasko HTTPS address.";
const std::string kRefusedSentence = "Brasko refused the request. Check the address and try again.";

TEST(EndpointURLTest, AcceptsHttpsOriginsAndLoopbackHttpOnly) {
    struct Case {
        const char* text;
        const char* url;  // nullptr: refused
    };
    const Case cases[] = {
        {"https://brasko.example", "https://brasko.example"},
        {"https://brasko.example/", "https://brasko.example/"},
        {"https://brasko.example:8443", "https://brasko.example:8443"},
        {"http://127.0.0.1:3000", "http://127.0.0.1:3000"},
        {"http://127.0.0.1", "http://127.0.0.1"},
        {"https://brasko.example/app", nullptr},
        {"https://brasko.example/?a=1", nullptr},
        {"https://brasko.example/#top", nullptr},
        {"https://user@brasko.example", nullptr},
        {"https://user:secret@brasko.example", nullptr},
        {"http://localhost:3000", nullptr},
        {"http://192.168.1.2", nullptr},
        // Other spellings of 127.0.0.1, which the URL parser rewrites to it.
        {"http://127.1", nullptr},
        {"http://127.0.1", nullptr},
        {"http://2130706433", nullptr},
        {"http://0x7f.0.0.1", nullptr},
        {"http://0177.0.0.1:8080", nullptr},
        {"http://127.000.000.001", nullptr},
        {"http://127.0.0.1.", nullptr},
        {"http://127%2E0.0.1", nullptr},
        {"http://[::ffff:127.0.0.1]", nullptr},
        {"http://[::1]:3000", nullptr},
        {"https://127.1", "https://127.0.0.1"},
        {"http://brasko.example", nullptr},
        {"ftp://brasko.example", nullptr},
        {"HTTPS://brasko.example", nullptr},
        {"brasko.example", nullptr},
        {" https://brasko.example", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        if (c.url) {
            EXPECT_EQ(endpointURL(c.text).toString().toStdString(), c.url) << c.text;
            continue;
        }
        try {
            endpointURL(c.text);
            ADD_FAILURE() << "accepted " << c.text;
        } catch (const MacError& error) {
            EXPECT_EQ(error, MacError::message(kAddressSentence)) << c.text;
        }
    }
}

// What a post ended with: the reply, or the kind and text of its error.
struct Outcome {
    std::string kind;  // "reply", "message", "refused", "parser", "transport"
    std::string text;
};

Outcome outcomeOf(std::function<ordered_json()> post) {
    try {
        return {"reply", post().dump()};
    } catch (const MacError& error) {
        return {error.which() == MacError::Case::refused ? "refused" : "message", error.text()};
    } catch (const nlohmann::json::parse_error& error) {
        return {"parser", error.what()};
    } catch (const TransportError& error) {
        return {"transport", error.what()};
    }
}

class PostJSONTest : public WebsiteTest {};

TEST_F(PostJSONTest, EveryStatusRule) {
    struct Case {
        int status;
        const char* body;
        const char* kind;
        const char* text;
    };
    const std::string expired =
        "This setup link expired or belongs to another website. Create a new link on the same Brasko website, then "
        "paste the complete link here.";
    const Case cases[] = {
        {200, R"({"ok":true,"n":1})", "reply", R"({"ok":true,"n":1})"},
        {200, R"({"error":"Pairing code expired."})", "reply", R"({"error":"Pairing code expired."})"},
        {201, R"({})", "message", kRefusedSentence.c_str()},
        {202, R"({"error":"Accepted, not done."})", "message", "Accepted, not done."},
        {204, R"({"error":"A 204 has no body."})", "parser", nullptr},
        {403, R"({"error":"This Mac is no longer accepted."})", "refused", "This Mac is no longer accepted."},
        {403, R"({"error":42})", "refused", kRefusedSentence.c_str()},
        {403, R"({"error":"Pairing code expired."})", "message", expired.c_str()},
        {404, R"({"error":"Pairing code expired."})", "message", expired.c_str()},
        {429, R"({"error":"Too many requests. Wait a minute."})", "message", "Too many requests. Wait a minute."},
        // Answers whose status Qt reports with the codes it shares with transport errors.
        {407, R"({"error":"Sign in to the proxy first."})", "message", "Sign in to the proxy first."},
        {407, R"({})", "message", kRefusedSentence.c_str()},
        {401, R"({"error":"Not signed in."})", "message", "Not signed in."},
        {500, R"({"detail":"boom"})", "message", kRefusedSentence.c_str()},
        {503, R"({"error":"Down for maintenance."})", "message", "Down for maintenance."},
        {200, R"([1,2,3])", "message", "Brasko returned an unreadable response. Check its address and try again."},
        {403, R"("refused")", "message", "Brasko returned an unreadable response. Check its address and try again."},
        {500, "<html><body>Internal error</body></html>", "parser", nullptr},
        {200, "", "parser", nullptr},
    };
    int index = 0;
    for (const Case& c : cases) {
        const std::string path = "/api/case/" + std::to_string(index++);
        site().script(path, {c.status, c.body, {}, false});
        const Outcome outcome = outcomeOf([&] { return post(path, ordered_json::object()); });
        EXPECT_EQ(outcome.kind, c.kind) << c.status << " " << c.body << ": " << outcome.text;
        if (c.text) {
            EXPECT_EQ(outcome.text, c.text) << c.status << " " << c.body;
        }
    }
}

// A JSON object of exactly `bytes` bytes (at least 10), with `error` first when given.
std::string objectOfSize(size_t bytes, const std::string& error = "") {
    const std::string head = error.empty() ? R"({"pad":")" : R"({"error":")" + error + R"(","pad":")";
    return head + std::string(bytes - head.size() - 2, 'x') + "\"}";
}

TEST_F(PostJSONTest, AReplyStopsAtItsBoundWhateverItsStatusOrLength) {
    using Delivery = WebsiteDouble::Reply::Delivery;
    const size_t bound = static_cast<size_t>(maxWebsiteReplyBytes);
    const std::string unreadable = "Brasko returned an unreadable response. Check its address and try again.";
    struct Case {
        const char* name;
        WebsiteDouble::Reply reply;
        std::string kind;
        std::string text;
    };
    const std::vector<Case> cases{
        {"exactly the bound", {200, objectOfSize(bound)}, "reply", ""},
        {"one byte over", {200, objectOfSize(bound + 1)}, "message", unreadable},
        {"a refusal over it", {403, objectOfSize(bound + 1, "Refused.")}, "message", unreadable},
        {"a redirect over it",
         {302, objectOfSize(bound + 1), {{"Location", "https://elsewhere.example/"}}},
         "message",
         "Brasko redirects are refused. Use its exact HTTPS address."},
        // The rest never comes: only the bound ends these before the deadline does.
        {"announced over it", {200, "{}", {}, false, Delivery::announcedThenStall, bound + 1}, "message", unreadable},
        {"sent over it without a length",
         {200, std::string(bound + 1, ' '), {}, false, Delivery::unlengthedThenStall},
         "message",
         unreadable},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = "/api/bound/" + std::to_string(index++);
        site().script(path, c.reply);
        const Outcome outcome = outcomeOf([&] { return post(path, ordered_json::object()); });
        EXPECT_EQ(outcome.kind, c.kind) << outcome.text.substr(0, 200);
        if (!c.text.empty()) {
            EXPECT_EQ(outcome.text, c.text);
        }
    }
}

TEST_F(PostJSONTest, RedirectIsRefusedAndNotFollowed) {
    site().script("/api/device/pair-info",
                  {302, R"({"ok":true})", {{"Location", site().origin() + "/landing"}}, false});
    site().script("/landing", {200, R"({"followed":true})", {}, false});
    const Outcome outcome = outcomeOf([&] { return post("api/device/pair-info", {{"code", "x"}}); });
    EXPECT_EQ(outcome.kind, "message");
    EXPECT_EQ(outcome.text, "Brasko redirects are refused. Use its exact HTTPS address.");
    EXPECT_EQ(site().requestCount("/landing"), 0u);
    for (int status : {301, 307, 308, 399}) {
        site().script("/api/moved", {status, "not even JSON", {{"Location", site().origin() + "/landing"}}, false});
        EXPECT_EQ(outcomeOf([&] { return post("/api/moved", {}); }).text,
                  "Brasko redirects are refused. Use its exact HTTPS address.")
            << status;
    }
    EXPECT_EQ(site().requestCount("/landing"), 0u);
}

TEST_F(PostJSONTest, RequestIsCompactJsonWithNoCookiesOrCredentials) {
    site().script("/api/first", {200, "{}", {{"Set-Cookie", "session=abc; Path=/; Secure"}}, false});
    site().script("/api/second", {401, "{}", {{"WWW-Authenticate", "Basic realm=\"brasko\""}}, false});
    post("/api/first", {{"path", "/api/device/paired"}, {"n", 1.0}, {"list", {true, nullptr}}});
    EXPECT_EQ(outcomeOf([&] { return post("api/second", {}); }).text, kRefusedSentence);

    const auto requests = site().requests();
    ASSERT_EQ(requests.size(), 2u);  // the 401 is not answered with credentials
    EXPECT_EQ(requests[0].path, "/api/first");
    EXPECT_EQ(requests[0].body, R"({"path":"\/api\/device\/paired","n":1,"list":[true,null]})");
    EXPECT_EQ(requests[0].contentType, "application/json");
    EXPECT_EQ(requests[1].path, "/api/second");
    EXPECT_EQ(requests[1].body, "{}");
    EXPECT_EQ(requests[1].cookie, "");
    EXPECT_EQ(requests[1].authorization, "");
}

TEST_F(PostJSONTest, PathsWithAndWithoutLeadingSlashNameTheSameResource) {
    site().script("/api/device/pair-info", {200, R"({"a":1})", {}, false});
    const QUrl withSlash = endpointURL(site().origin() + "/");
    runTask(postJSON(withSlash, "api/device/pair-info", {}));
    runTask(postJSON(withSlash, "/api/device/pair-info", {}));
    post("api/device/pair-info", {});
    post("/api/device/pair-info", {});
    EXPECT_EQ(site().requestCount("/api/device/pair-info"), 4u);
}

TEST_F(PostJSONTest, UnserialisableBodyFailsBeforeAnythingIsSent) {
    EXPECT_THROW(post("/api/x", {{"text", std::string("\xff")}}), platform::JsonWriteError);
    EXPECT_TRUE(site().requests().empty());
}

TEST_F(PostJSONTest, SlowReplyTimesOutAfterTheWholeExchangeDeadline) {
    GatedClock clock;
    platform::Clock::setCurrent(&clock);
    site().script("/api/slow", {200, "{}", {}, true});
    auto task = postJSON(endpoint(), "/api/slow", {});
    // The website has the request and holds its answer back.
    QElapsedTimer waited;
    waited.start();
    while (site().requestCount("/api/slow") == 0 && waited.elapsed() < 20'000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    ASSERT_EQ(site().requestCount("/api/slow"), 1u);
    ASSERT_EQ(clock.pendingPauses(), 1u);
    QMetaObject::invokeMethod(QCoreApplication::instance(), [&clock] { clock.elapse(); }, Qt::QueuedConnection);
    try {
        runTask(std::move(task));
        ADD_FAILURE() << "the slow reply was waited for";
    } catch (const TransportError& error) {
        EXPECT_EQ(error.code(), QNetworkReply::TimeoutError);
    }
    site().releaseHeldReplies();
}

TEST_F(PostJSONTest, AnsweredRequestCancelsItsDeadline) {
    GatedClock clock;
    platform::Clock::setCurrent(&clock);
    site().script("/api/quick", {200, R"({"ok":true})", {}, false});
    EXPECT_EQ(post("/api/quick", {}), (ordered_json{{"ok", true}}));
    QCoreApplication::processEvents();
    EXPECT_EQ(clock.pendingPauses(), 0u);
}

// A test's website is made with a fresh authority, and may listen on a port an
// earlier one used: the connection the process kept for that port must not
// carry the earlier authority into the new site's handshake.
TEST_F(PostJSONTest, ANewAuthorityOnAPortAnEarlierSiteUsedIsTrusted) {
    auto earlier = std::make_unique<WebsiteDouble>();
    MacHTTP::trustOnlyForTesting(earlier->trustAnchors());
    earlier->script("/api/x", {200, R"({"site":1})", {}, false});
    EXPECT_EQ(runTask(postJSON(endpointURL(earlier->origin()), "/api/x", {})), (ordered_json{{"site", 1}}));
    const int port = earlier->port();
    earlier.reset();

    WebsiteDouble later(port);
    MacHTTP::trustOnlyForTesting(later.trustAnchors());
    later.script("/api/x", {200, R"({"site":2})", {}, false});
    const Outcome outcome = outcomeOf([&] { return runTask(postJSON(endpointURL(later.origin()), "/api/x", {})); });
    EXPECT_EQ(outcome.kind, "reply") << outcome.text;
    EXPECT_EQ(outcome.text, R"({"site":2})");
}

TEST_F(PostJSONTest, WebsiteOutsideTheSystemTrustStoreIsATransportFailure) {
    MacHTTP::trustOnlyForTesting(std::nullopt);
    site().script("/api/x", {200, "{}", {}, false});
    const Outcome outcome = outcomeOf([&] { return post("/api/x", {}); });
    EXPECT_EQ(outcome.kind, "transport") << outcome.text;
    EXPECT_EQ(site().requestCount("/api/x"), 0u);
}

}  // namespace
