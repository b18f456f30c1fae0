#include <gtest/gtest.h>

#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/SpacesRuntime/model/RawSpaceObservation.h"
#include "platform/encoding/JsonWriter.h"
#include "tests/spaces/SpacesFixtures.h"

using namespace vantoro;
using namespace vantoro::testing;

namespace {

RawSpaceObservation reading() {
    return RawSpaceObservation::make({Space{10, 1, true}, Space{11, 1, true}},
                                     {RawSpaceWindow{window(42), {11}}, RawSpaceWindow{window(41), {10}}}, std::set<uint32_t>{41, 42, 99});
}

TEST(RawSpaceObservationTest, MakeSortsWindowsAndFillsTheIdSets) {
    const auto observation = RawSpaceObservation::make({Space{10, 1, true}}, {RawSpaceWindow{window(9), {}}, RawSpaceWindow{window(3), {10}}});
    EXPECT_EQ(observation.windows.front().window.id, 3u);
    EXPECT_EQ(observation.allWindowIDs, (std::set<uint32_t>{3, 9}));
    EXPECT_EQ(observation.firstWindowIDs, observation.allWindowIDs);
    EXPECT_EQ(observation.validated(), (Membership{{window(3), {10}}, {window(9), {}}}));
    // Decoding performs no checks and keeps the stored order.
    auto unsorted = observation;
    std::swap(unsorted.windows[0], unsorted.windows[1]);
    EXPECT_EQ(RawSpaceObservation::fromJson(platform::JsonFields::parse(platform::JsonWriter::write(unsorted.toJson()))), unsorted);
}

TEST(RawSpaceObservationTest, ValidationRefusesEveryBrokenLimit) {
    using Change = std::function<void(RawSpaceObservation&)>;
    const std::pair<const char*, Change> cases[] = {
        {"no Spaces", [](auto& o) { o.spaces.clear(); o.windows.clear(); }},
        {"129 Spaces", [](auto& o) { for (uint64_t id = 100; id < 227; ++id) o.spaces.push_back(Space{id, 1, true}); }},
        {"two Spaces with one id", [](auto& o) { o.spaces.push_back(Space{10, 2, true}); }},
        {"Space id 0", [](auto& o) { o.spaces.push_back(Space{0, 1, true}); }},
        {"display 0", [](auto& o) { o.spaces[1].display = 0; }},
        {"513 windows", [](auto& o) {
             for (uint32_t id = 1000; id < 1511; ++id) {
                 o.windows.push_back(RawSpaceWindow{window(id), {}});
                 o.allWindowIDs.insert(id);
                 o.firstWindowIDs.insert(id);
             }
         }},
        {"two windows with one number", [](auto& o) { o.windows.push_back(RawSpaceWindow{window(41, 701), {10}}); }},
        {"pid 0", [](auto& o) { o.windows[0].window.pid = 0; }},
        {"negative pid", [](auto& o) { o.windows[0].window.pid = -5; }},
        {"epoch 0", [](auto& o) { o.windows[0].window.processEpoch = 0; }},
        {"window on an unknown Space", [](auto& o) { o.windows[0].membership.insert(12); }},
        {"number missing from all", [](auto& o) { o.allWindowIDs.erase(41); }},
        {"number missing from first", [](auto& o) { o.firstWindowIDs.erase(42); }},
        {"window number 0 in a set", [](auto& o) { o.allWindowIDs.insert(0); }},
        {"8,193 numbers", [](auto& o) { for (uint32_t id = 10000; id < 18193; ++id) o.firstWindowIDs.insert(id); }},
    };
    ASSERT_NO_THROW(reading().validated());
    for (const auto& [what, change] : cases) {
        auto observation = reading();
        change(observation);
        EXPECT_EQ(journalErrorOf([&] { observation.validated(); }), JournalError::Case::invalidProof) << what;
    }
    auto onePass = reading();
    onePass.twoCompletePasses = false;
    EXPECT_NO_THROW(onePass.validated());
}

TEST(RawSpaceObservationTest, StableMergesAgreeingPassesOnly) {
    auto first = reading();
    auto second = reading();
    second.allWindowIDs = {41, 42, 77};
    const auto merged = RawSpaceObservation::stable(first, second);
    EXPECT_TRUE(merged.twoCompletePasses);
    EXPECT_EQ(merged.allWindowIDs, (std::set<uint32_t>{41, 42, 77}));
    EXPECT_EQ(merged.firstWindowIDs, (std::set<uint32_t>{41, 42, 99}));
    second.windows[0].membership = {11};
    EXPECT_EQ(journalErrorOf([&] { RawSpaceObservation::stable(first, second); }), JournalError::Case::invalidProof);
    second = reading();
    second.spaces[1].ordinary = false;
    EXPECT_EQ(journalErrorOf([&] { RawSpaceObservation::stable(first, second); }), JournalError::Case::invalidProof);
}

TEST(RawSpaceObservationTest, FreshSnapshotMustAgreeWithTheFrozenReading) {
    const auto frozen = reading();
    auto fresh = reading();
    fresh.windows[1].membership.clear();  // window 42 had a Space and has none now
    const Snapshot snapshot = fresh.snapshot(frozen);
    EXPECT_EQ(snapshot.membership, (Membership{{window(41), {10}}}));
    EXPECT_EQ(snapshot.spaces, frozen.spaces);
    // The reverse: a window on no Space in the frozen reading now shows somewhere.
    EXPECT_EQ(journalErrorOf([&] { frozen.snapshot(fresh); }), JournalError::Case::invalidProof);
    // A window of the frozen reading missing altogether.
    auto gone = reading();
    gone.windows.pop_back();
    EXPECT_EQ(journalErrorOf([&] { gone.snapshot(frozen); }), JournalError::Case::invalidProof);
}

}  // namespace
