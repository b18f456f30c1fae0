#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "native/App/activelayout/CanvasWindowMembershipProof.h"

using namespace vantoro;
using Proof = CanvasWindowMembershipProof;
using Case = Proof::Failure::Case;

namespace {

constexpr int32_t kPid = 501;
constexpr uint64_t kBirth = 1'700'000'000'000'000;

// A window server that answers from scripted lists, read by read, and logs
// which reader was asked in which order.
struct ScriptedServer {
    std::vector<std::optional<uint64_t>> epochs{kBirth, kBirth, kBirth};
    std::vector<std::vector<Proof::OwnerWindow>> inventories;
    std::function<std::optional<std::vector<uint64_t>>(uint32_t, int)> spaces = [](uint32_t, int) {
        return std::optional<std::vector<uint64_t>>(std::vector<uint64_t>{7});
    };
    std::vector<std::string> log;
    size_t epochReads = 0;
    size_t inventoryReads = 0;
    std::map<uint32_t, int> memberReads;

    Proof::Result read(const std::vector<CanvasVisibleGeometry>& expected, int32_t pid = kPid, uint64_t birth = kBirth) {
        return Proof::read(
            pid, birth, expected,
            [this] {
                log.push_back("epoch");
                return epochs.at(std::min(epochReads++, epochs.size() - 1));
            },
            [this] {
                log.push_back("inventory");
                return inventories.at(std::min(inventoryReads++, inventories.size() - 1));
            },
            [this](uint32_t window) {
                log.push_back("members " + std::to_string(window));
                return spaces(window, memberReads[window]++);
            });
    }
};

const Proof::OwnerWindow kMain{40, kPid, 0, {100, 100, 800, 600}};
const Proof::OwnerWindow kPalette{12, kPid, 3, {1400, 200, 300, 400}};
const Proof::OwnerWindow kHidden{55, kPid, 0, {0, 0, 0, 0}};

CanvasVisibleGeometry expectedOf(const Proof::OwnerWindow& window) { return {window.id, window.layer, window.frame}; }

ScriptedServer steadyServer() {
    ScriptedServer server;
    server.inventories = {{kPalette, kMain, kHidden}};
    return server;
}

Case failureOf(ScriptedServer& server, const std::vector<CanvasVisibleGeometry>& expected, int32_t pid = kPid,
               uint64_t birth = kBirth) {
    try {
        server.read(expected, pid, birth);
    } catch (const Proof::Failure& failure) {
        return failure.value();
    }
    ADD_FAILURE() << "the proof held";
    return Case::changed;
}

}  // namespace

TEST(CanvasWindowMembershipProofTest, ReadsInItsOrderAndAnswersEveryOwnerWindowAscending) {
    auto server = steadyServer();
    const auto result = server.read({expectedOf(kMain), expectedOf(kPalette)});
    EXPECT_EQ(result.windowIDs, (std::vector<uint32_t>{12, 40, 55}));
    EXPECT_EQ(result.spacesByWindow, (std::map<uint32_t, std::set<uint64_t>>{{12, {7}}, {40, {7}}}));
    EXPECT_EQ(server.log, (std::vector<std::string>{"epoch", "inventory", "members 40", "members 12", "epoch", "inventory",
                                                    "members 40", "members 12", "epoch", "inventory"}));
}

TEST(CanvasWindowMembershipProofTest, NoExpectedWindowStillHoldsTheIdentityAndTheInventory) {
    auto server = steadyServer();
    const auto result = server.read({});
    EXPECT_TRUE(result.spacesByWindow.empty());
    EXPECT_EQ(result.windowIDs, (std::vector<uint32_t>{12, 40, 55}));
    EXPECT_EQ(server.epochReads, 3u);
    EXPECT_EQ(server.inventoryReads, 3u);

    auto moving = steadyServer();
    moving.inventories = {{kMain}, {kMain}, {kMain, kPalette}};
    EXPECT_EQ(failureOf(moving, {}), Case::changed);
}

TEST(CanvasWindowMembershipProofTest, AWindowWithoutSpacesHasAnEmptySet) {
    auto server = steadyServer();
    server.spaces = [](uint32_t, int) { return std::optional<std::vector<uint64_t>>(std::vector<uint64_t>{}); };
    EXPECT_EQ(server.read({expectedOf(kMain)}).spacesByWindow.at(40), std::set<uint64_t>{});
}

TEST(CanvasWindowMembershipProofTest, RefusesWhatMovedOrCannotBeRead) {
    using Spaces = std::optional<std::vector<uint64_t>>;
    Proof::OwnerWindow movedHalfPoint = kMain;
    movedHalfPoint.frame.x += 0.5;
    Proof::OwnerWindow farAway = kHidden;
    farAway.frame.x = 1'000'001;
    Proof::OwnerWindow foreign = kHidden;
    foreign.pid = kPid + 1;
    Proof::OwnerWindow numberless = kHidden;
    numberless.id = 0;
    std::vector<uint64_t> tooMany;
    for (uint64_t space = 1; space <= 129; ++space) tooMany.push_back(space);

    struct Row {
        std::string name;
        std::function<void(ScriptedServer&)> arrange;
        Case expected;
        int32_t pid = kPid;
        uint64_t birth = kBirth;
    };
    const std::vector<Row> rows{
        {"pid not positive", [](ScriptedServer&) {}, Case::changed, 0},
        {"birth 0", [](ScriptedServer&) {}, Case::changed, kPid, 0},
        {"epoch unknown", [](ScriptedServer& s) { s.epochs = {std::nullopt}; }, Case::changed},
        {"reborn before the second epoch read",
         [](ScriptedServer& s) {
             s.epochs = {kBirth, kBirth + 1};
         },
         Case::changed},
        {"reborn before the third epoch read",
         [](ScriptedServer& s) {
             s.epochs = {kBirth, kBirth, kBirth + 1};
         },
         Case::changed},
        {"expected window moved half a point", [&](ScriptedServer& s) { s.inventories = {{movedHalfPoint}}; }, Case::changed},
        {"expected window missing", [](ScriptedServer& s) { s.inventories = {{kPalette}}; }, Case::changed},
        {"window opened during the proof",
         [](ScriptedServer& s) {
             s.inventories = {{kMain}, {kMain, kHidden}};
         },
         Case::changed},
        {"window closed at the last read",
         [](ScriptedServer& s) {
             s.inventories = {{kMain, kHidden}, {kMain, kHidden}, {kMain}};
         },
         Case::changed},
        {"Spaces changed between the two mappings",
         [](ScriptedServer& s) {
             s.spaces = [](uint32_t, int read) { return Spaces(std::vector<uint64_t>{read == 0 ? 7u : 8u}); };
         },
         Case::changed},
        {"Spaces unreadable", [](ScriptedServer& s) { s.spaces = [](uint32_t, int) { return Spaces(); }; }, Case::unavailable},
        {"129 Spaces", [&](ScriptedServer& s) { s.spaces = [&](uint32_t, int) { return Spaces(tooMany); }; }, Case::unavailable},
        {"a repeated Space",
         [](ScriptedServer& s) { s.spaces = [](uint32_t, int) {
                                     return Spaces(std::vector<uint64_t>{7, 7});
                                 }; },
         Case::unavailable},
        {"Space 0", [](ScriptedServer& s) { s.spaces = [](uint32_t, int) { return Spaces(std::vector<uint64_t>{0}); }; },
         Case::unavailable},
        {"origin beyond a million points",
         [&](ScriptedServer& s) {
             s.inventories = {{kMain, farAway}};
         },
         Case::unavailable},
        {"a foreign owner",
         [&](ScriptedServer& s) {
             s.inventories = {{kMain, foreign}};
         },
         Case::unavailable},
        {"window number 0",
         [&](ScriptedServer& s) {
             s.inventories = {{kMain, numberless}};
         },
         Case::unavailable},
        {"a repeated window number",
         [](ScriptedServer& s) {
             s.inventories = {{kMain, kMain}};
         },
         Case::unavailable},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto server = steadyServer();
        row.arrange(server);
        EXPECT_EQ(failureOf(server, {expectedOf(kMain)}, row.pid, row.birth), row.expected);
    }
}

TEST(CanvasWindowMembershipProofTest, RefusesDuplicateExpectedWindowsBeforeReadingTheList) {
    auto server = steadyServer();
    EXPECT_EQ(failureOf(server, {expectedOf(kMain), expectedOf(kMain)}), Case::changed);
    EXPECT_EQ(server.inventoryReads, 0u);
}

TEST(CanvasWindowMembershipProofTest, AcceptsAZeroSizedOffscreenWindowAndPassesInventoryErrorsOn) {
    auto server = steadyServer();
    EXPECT_NO_THROW(server.read({expectedOf(kMain)}));

    ScriptedServer failing;
    EXPECT_THROW(Proof::read(
                     kPid, kBirth, {}, [] { return std::optional<uint64_t>(kBirth); },
                     []() -> std::vector<Proof::OwnerWindow> { throw std::runtime_error("list"); },
                     [](uint32_t) { return std::optional<std::vector<uint64_t>>(); }),
                 std::runtime_error);
}
