#include <limits>

#include <gtest/gtest.h>

#include "native/SpacesRuntime/model/Command.h"
#include "platform/encoding/DecodingError.h"
#include "native/SpacesRuntime/ledger/FrameIntent.h"
#include "native/SpacesRuntime/ledger/Ledger.h"
#include "native/SpacesRuntime/model/RawSpaceObservation.h"
#include "native/SpacesRuntime/model/RectText.h"
#include "native/SpacesRuntime/model/Snapshot.h"
#include "platform/encoding/JsonWriter.h"
#include "tests/spaces/SpacesFixtures.h"

using namespace vantoro;
using namespace vantoro::testing;
using platform::JsonWriter::write;

namespace {

template <typename Record>
Record decode(const std::string& text) {
    return Record::fromJson(platform::JsonFields::parse(text));
}

TEST(SpacesModelJsonTest, RecordsWriteTheirFieldsInOrder) {
    const Window big{4294967295u, -12, (1ULL << 63) + 5};
    struct Case {
        std::string written;
        const char* expected;
    };
    const Case cases[] = {
        {write(big.toJson()), R"({"id":4294967295,"pid":-12,"processEpoch":9223372036854775813})"},
        {write(Space{18446744073709551615ULL, 4294967295u, false}.toJson()),
         R"({"id":18446744073709551615,"display":4294967295,"ordinary":false})"},
        {write(Command::create(1).toJson()), R"({"create":{"display":1}})"},
        {write(Command::move(window(41, 7, 9), 10, 11).toJson()),
         R"({"move":{"_0":{"id":41,"pid":7,"processEpoch":9},"from":10,"to":11}})"},
        {write(Authority{1, 2, true}.toJson()), R"({"generation":1,"inputEpoch":2,"leaseValid":true})"},
        {write(Snapshot{}.toJson()), R"({"spaces":[],"membership":[]})"},
        {write(Snapshot{{Space{3, 1, true}}, {{window(1, 2, 3), {9, 3}}}}.toJson()),
         R"({"spaces":[{"id":3,"display":1,"ordinary":true}],"membership":[{"id":1,"pid":2,"processEpoch":3},[3,9]]})"},
        {write(FrameBox{100, -20.5, 1000, 999999.5}.toJson()), R"({"x":100,"y":-20.5,"width":1000,"height":999999.5})"},
        {write(CompatLease{11, 2147483647}.toJson()), R"({"space":11,"token":2147483647})"},
        {write(RawSpaceObservation::make({Space{3, 1, true}}, {RawSpaceWindow{window(5, 1, 1), {3}}}).toJson()),
         R"({"spaces":[{"id":3,"display":1,"ordinary":true}],"windows":[{"window":{"id":5,"pid":1,"processEpoch":1},"membership":[3]}],"allWindowIDs":[5],"firstWindowIDs":[5],"twoCompletePasses":false})"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.written, c.expected);
}

TEST(SpacesModelJsonTest, ExtremeValuesSurviveARoundTrip) {
    const Window big{4294967295u, std::numeric_limits<int32_t>::min(), std::numeric_limits<uint64_t>::max()};
    EXPECT_EQ(decode<Window>(write(big.toJson())), big);
    const Window negative{1, -1, (1ULL << 63) + 1};
    EXPECT_EQ(decode<Window>(write(negative.toJson())), negative);
    const Snapshot snapshot{{Space{(1ULL << 63) + 7, 1, true}}, {{negative, {(1ULL << 63) + 7}}}};
    EXPECT_EQ(decode<Snapshot>(write(snapshot.toJson())), snapshot);
    for (const Command& command : {Command::create(4294967295u), Command::move(negative, (1ULL << 63) + 7, 3)}) {
        EXPECT_EQ(decode<Command>(write(command.toJson())), command);
    }
    EXPECT_EQ(decode<Authority>(write(Authority{~0ULL, ~0ULL - 1, false}.toJson())), (Authority{~0ULL, ~0ULL - 1, false}));
}

// Every text here breaks exactly one decoding rule of the stored format.
TEST(SpacesModelJsonTest, DecodingRejectsWhatTheFormatDoesNotAllow) {
    struct Case {
        const char* what;
        std::function<void(const std::string&)> decodeIt;
        const char* text;
    };
    const auto asWindow = [](const std::string& t) { decode<Window>(t); };
    const auto asSpace = [](const std::string& t) { decode<Space>(t); };
    const auto asSnapshot = [](const std::string& t) { decode<Snapshot>(t); };
    const auto asCommand = [](const std::string& t) { decode<Command>(t); };
    const auto asAuthority = [](const std::string& t) { decode<Authority>(t); };
    const auto asFrame = [](const std::string& t) { decode<FrameIntent>(t); };
    const auto asObservation = [](const std::string& t) { decode<RawSpaceObservation>(t); };
    const Case cases[] = {
        {"missing key", asWindow, R"({"id":1,"pid":2})"},
        {"fraction", asWindow, R"({"id":1.5,"pid":2,"processEpoch":3})"},
        {"integral float", asWindow, R"({"id":1.0,"pid":2,"processEpoch":3})"},
        {"id above 32 bits", asWindow, R"({"id":4294967296,"pid":2,"processEpoch":3})"},
        {"negative id", asWindow, R"({"id":-1,"pid":2,"processEpoch":3})"},
        {"pid above 31 bits", asWindow, R"({"id":1,"pid":2147483648,"processEpoch":3})"},
        {"pid below", asWindow, R"({"id":1,"pid":-2147483649,"processEpoch":3})"},
        {"negative epoch", asWindow, R"({"id":1,"pid":2,"processEpoch":-3})"},
        {"epoch above 64 bits", asWindow, R"({"id":1,"pid":2,"processEpoch":18446744073709551616})"},
        {"string integer", asWindow, R"({"id":"1","pid":2,"processEpoch":3})"},
        {"null value", asWindow, R"({"id":null,"pid":2,"processEpoch":3})"},
        {"boolean as integer", asSpace, R"({"id":1,"display":1,"ordinary":1})"},
        {"display above 32 bits", asSpace, R"({"id":1,"display":4294967296,"ordinary":true})"},
        {"odd membership", asSnapshot, R"({"spaces":[],"membership":[{"id":1,"pid":2,"processEpoch":3},[3],{"id":1,"pid":2,"processEpoch":3}]})"},
        {"membership object", asSnapshot, R"({"spaces":[],"membership":{}})"},
        {"negative space id", asSnapshot, R"({"spaces":[],"membership":[{"id":1,"pid":2,"processEpoch":3},[-3]]})"},
        {"create and move", asCommand, R"({"create":{"display":1},"move":{"_0":{"id":1,"pid":2,"processEpoch":3},"from":1,"to":2}})"},
        {"no case", asCommand, R"({})"},
        {"only other keys", asCommand, R"({"delete":{}})"},
        {"move without to", asCommand, R"({"move":{"_0":{"id":1,"pid":2,"processEpoch":3},"from":1}})"},
        {"move with window key", asCommand, R"({"move":{"window":{"id":1,"pid":2,"processEpoch":3},"from":1,"to":2}})"},
        {"create without display", asCommand, R"({"create":{}})"},
        {"lease string", asAuthority, R"({"generation":1,"inputEpoch":2,"leaseValid":"true"})"},
        {"frame without restored", asFrame,
         R"({"id":"0D6A1B60-AB20-4C8D-8E31-2A8C74B5D7E9","window":{"id":1,"pid":2,"processEpoch":3},"space":4,"original":{"x":0,"y":0,"width":1,"height":1},"requested":{"x":0,"y":0,"width":1,"height":1},"phase":"prepared"})"},
        {"phase in wrong case", asFrame,
         R"({"id":"0D6A1B60-AB20-4C8D-8E31-2A8C74B5D7E9","window":{"id":1,"pid":2,"processEpoch":3},"space":4,"original":{"x":0,"y":0,"width":1,"height":1},"requested":{"x":0,"y":0,"width":1,"height":1},"restored":false,"phase":"Confirmed"})"},
        {"bad uuid", asFrame,
         R"({"id":"0D6A1B60-AB20-4C8D-8E31-2A8C74B5D7E","window":{"id":1,"pid":2,"processEpoch":3},"space":4,"original":{"x":0,"y":0,"width":1,"height":1},"requested":{"x":0,"y":0,"width":1,"height":1},"restored":false,"phase":"prepared"})"},
        {"frame as string", asFrame,
         R"({"id":"0D6A1B60-AB20-4C8D-8E31-2A8C74B5D7E9","window":{"id":1,"pid":2,"processEpoch":3},"space":4,"original":{"x":"0","y":0,"width":1,"height":1},"requested":{"x":0,"y":0,"width":1,"height":1},"restored":false,"phase":"prepared"})"},
        {"observation without flag", asObservation, R"({"spaces":[],"windows":[],"allWindowIDs":[],"firstWindowIDs":[]})"},
        {"window id set above 32 bits", asObservation,
         R"({"spaces":[],"windows":[],"allWindowIDs":[4294967296],"firstWindowIDs":[],"twoCompletePasses":true})"},
        {"malformed text", asWindow, R"({"id":1,"pid":2,"processEpoch":3)"},
    };
    for (const auto& c : cases) EXPECT_THROW(c.decodeIt(c.text), platform::DecodingError) << c.what;
}

TEST(SpacesModelJsonTest, DecodingFollowsTheMembershipAndCommandRules) {
    const std::string w = R"({"id":1,"pid":-2,"processEpoch":18446744073709551615})";
    const Window decoded{1, -2, std::numeric_limits<uint64_t>::max()};
    // A later pair replaces an earlier one; a repeated id counts once.
    EXPECT_EQ(decode<Snapshot>(R"({"spaces":[],"membership":[)" + w + ",[3]," + w + ",[9]]}").membership,
              (Membership{{decoded, {9}}}));
    EXPECT_EQ(decode<Snapshot>(R"({"spaces":[],"membership":[)" + w + ",[3,3]]}").membership, (Membership{{decoded, {3}}}));
    // Unknown keys are ignored, also beside the one case key.
    EXPECT_EQ(decode<Command>(R"({"create":{"display":1},"extra":true})"), Command::create(1));
    EXPECT_EQ(decode<Window>(R"({"id":1,"pid":-2,"processEpoch":18446744073709551615,"name":"x"})"), decoded);
    // "\/" and "/" read alike.
    EXPECT_EQ(platform::JsonFields::parse(R"("a\/b")"), platform::JsonFields::parse(R"("a/b")"));
}

TEST(SpacesModelJsonTest, EqualityFollowsTheModel) {
    EXPECT_NE((Space{3, 1, true}), (Space{3, 1, false}));
    const Snapshot a{{Space{1, 1, true}, Space{2, 1, true}}, {{window(1), {1, 2}}, {window(2), {1}}}};
    Snapshot reordered{{Space{2, 1, true}, Space{1, 1, true}}, a.membership};
    EXPECT_NE(a, reordered);
    // Pair and id order in the stored array do not matter.
    const Snapshot decoded = decode<Snapshot>(
        R"({"spaces":[{"id":1,"display":1,"ordinary":true},{"id":2,"display":1,"ordinary":true}],"membership":[)"
        R"({"id":2,"pid":700,"processEpoch":1700000000000000},[1],{"id":1,"pid":700,"processEpoch":1700000000000000},[2,1]]})");
    EXPECT_EQ(decoded, a);
    EXPECT_NE(window(1, 700, 1), window(1, 700, 2));
    EXPECT_NE(std::hash<Window>()(window(1, 2, 3)), std::hash<Window>()(window(1, 2, 4)));
    EXPECT_NE(Command::move(window(1), 1, 2), Command::move(window(1), 1, 3));
    EXPECT_NE(Command::create(1), Command::move(window(1), 1, 2));
}

TEST(IntentLedgerJsonTest, NewIntentsAndLedgersHaveTheirExactKeys) {
    Ledger ledger = ledgerOf({});
    EXPECT_EQ(ledger.encode(), R"({"format":1,"run":"5B0C7E0A-6A37-4C1E-9A44-2F1D9E3B7C10","intents":[]})");

    const Snapshot before{{Space{10, 1, true}}, {{window(41, 7, 9), {10}}}};
    Intent move = preparedIntent("0D6A1B60-AB20-4C8D-8E31-2A8C74B5D7E9", Command::move(window(41, 7, 9), 10, 11), before);
    const std::string prefix =
        R"({"id":"0D6A1B60-AB20-4C8D-8E31-2A8C74B5D7E9","command":{"move":{"_0":{"id":41,"pid":7,"processEpoch":9},"from":10,"to":11}},)"
        R"("before":{"spaces":[{"id":10,"display":1,"ordinary":true}],"membership":[{"id":41,"pid":7,"processEpoch":9},[10]]},)"
        R"("authority":{"generation":7,"inputEpoch":3,"leaseValid":true},)";
    EXPECT_EQ(write(move.toJson()), prefix + R"("phase":"prepared"})");
    move.reverseOf = uuid("9E8D7C6B-5A49-4837-A625-14F3E2D1C0B9");
    EXPECT_EQ(write(move.toJson()), prefix + R"("reverseOf":"9E8D7C6B-5A49-4837-A625-14F3E2D1C0B9","phase":"prepared"})");

    Intent create = preparedIntent("0D6A1B60-AB20-4C8D-8E31-2A8C74B5D7E9", Command::create(1), before);
    create.prospectiveCreate = ProspectiveCreateEvidence{1, before, {}, {}, {}};
    const auto keys = platform::JsonFields::parse(write(create.toJson()));
    const auto written = create.toJson();
    std::vector<std::string> order;
    for (const auto& [key, value] : written.items()) order.push_back(key);
    EXPECT_EQ(order, (std::vector<std::string>{"id", "command", "before", "authority", "phase", "prospectiveCreate"}));
    EXPECT_EQ(Intent::fromJson(keys), create);
}

TEST(IntentLedgerJsonTest, ReadingIsLenientWhereTheFormatSaysSo) {
    // Lower-case UUIDs decode and are written back upper-case; unknown keys are dropped on rewrite.
    const Ledger ledger = Ledger::decode(R"({"format":1,"run":"5b0c7e0a-6a37-4c1e-9a44-2f1d9e3b7c10","intents":[],"note":"x"})");
    EXPECT_EQ(ledger.encode(), R"({"format":1,"run":"5B0C7E0A-6A37-4C1E-9A44-2F1D9E3B7C10","intents":[]})");
    // Doubles of a frame: integral ones without a fraction, "/" escaped in strings.
    FrameIntent frame{uuid("0D6A1B60-AB20-4C8D-8E31-2A8C74B5D7E9"), window(1, 2, 3), 4, FrameBox{100, 0.25, 1920, 1080},
                      FrameBox{-0.5, 2, 3, 4}};
    EXPECT_EQ(write(frame.toJson()),
              R"({"id":"0D6A1B60-AB20-4C8D-8E31-2A8C74B5D7E9","window":{"id":1,"pid":2,"processEpoch":3},"space":4,)"
              R"("original":{"x":100,"y":0.25,"width":1920,"height":1080},"requested":{"x":-0.5,"y":2,"width":3,"height":4},)"
              R"("restored":false,"phase":"prepared"})");
    EXPECT_EQ(FrameIntent::fromJson(platform::JsonFields::parse(write(frame.toJson()))), frame);
    MoveQualificationEvidence evidence{FrameBox{1, 2, 3, 4}, std::nullopt, BridgeMoveResult{{"a/b", 1}}, std::nullopt};
    EXPECT_EQ(write(evidence.toJson()), R"({"originalFrame":{"x":1,"y":2,"width":3,"height":4},"nativeResult":{"a\/b":1}})");
}

TEST(IntentLedgerJsonTest, FrameBoxValidityAndMatching) {
    struct Case {
        FrameBox frame;
        bool finite;
    };
    const Case cases[] = {
        {{0, 0, 1000000, 10}, false},
        {{0, 0, 999999.5, 10}, true},
        {{0, 0, 0, 10}, false},
        {{-999999.9, 0, 1, 1}, true},
        {{-1000000, 0, 1, 1}, false},
        {{0, 0, std::numeric_limits<double>::infinity(), 1}, false},
        {{std::nan(""), 0, 1, 1}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.frame.finite(), c.finite) << c.frame.x << " " << c.frame.width;
    const FrameBox frame{100, 0, 50, 50};
    EXPECT_TRUE(frame.matches(Rect{102.9, 0, 50, 50}));
    EXPECT_FALSE(frame.matches(Rect{103, 0, 50, 50}));
    // A rectangle is compared normalised (minimum corner, absolute size).
    EXPECT_TRUE(frame.matches(Rect{150, 50, -50, -50}));
    EXPECT_EQ(FrameBox::from(Rect{150, 50, -50, -50}), frame);
}

TEST(IntentLedgerJsonTest, RectTextShowsTheShortestNumbersThatReadBack) {
    EXPECT_EQ(rectText(Rect{0, 0, 1512, 982}), "(0, 0, 1512, 982)");
    EXPECT_EQ(rectText(Rect{0.1, -0.0, 1e21, 2.5e-7}), "(0.1, -0, 1e+21, 2.5e-07)");
    EXPECT_EQ(rectText(Rect{std::numeric_limits<double>::infinity(), std::nan(""), 1.0 / 3, -4}),
              "(inf, nan, 0.3333333333333333, -4)");
}

}  // namespace
