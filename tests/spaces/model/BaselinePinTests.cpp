#include <gtest/gtest.h>

#include "native/SpacesRuntime/model/BaselinePin.h"
#include "native/SpacesRuntime/reviews/NativeDesktopVisitReview.h"
#include "tests/spaces/SpacesFixtures.h"
#include "native/SpacesRuntime/storage/ReceiptFiles.h"

using namespace vantoro;
using namespace vantoro::testing;

namespace {

TEST(BaselinePinTest, ThePinIsSortedAndCanonical) {
    const Snapshot snapshot{{Space{20, 2, true}, Space{10, 1, false}}, {{Window{7, 5, 9}, {20, 10}}, {Window{7, -1, 3}, {}}, {Window{2, 8, 1}, {10}}}};
    const std::string expected =
        R"({"membership":[{"spaces":[10],"window":{"id":2,"pid":8,"processEpoch":1}},)"
        R"({"spaces":[],"window":{"id":7,"pid":-1,"processEpoch":3}},)"
        R"({"spaces":[10,20],"window":{"id":7,"pid":5,"processEpoch":9}}],)"
        R"("spaces":[{"display":1,"id":10,"ordinary":false},{"display":2,"id":20,"ordinary":true}]})";
    EXPECT_EQ(ReceiptFiles::encode(BaselinePin::of(snapshot)), expected);
    EXPECT_EQ(BaselinePin::hash(snapshot), ReceiptFiles::hash(expected));
    EXPECT_EQ(BaselinePin::hash(Snapshot{}), ReceiptFiles::hash(R"({"membership":[],"spaces":[]})"));
}

TEST(BaselinePinTest, OnlyContentsChangeThePin) {
    const Snapshot base = twoDisplays();
    Snapshot reordered = base;
    std::reverse(reordered.spaces.begin(), reordered.spaces.end());
    EXPECT_EQ(BaselinePin::hash(reordered), BaselinePin::hash(base));

    Snapshot otherDisplay = base;
    otherDisplay.spaces[0].display = 3;
    Snapshot otherEpoch = base;
    otherEpoch.membership.erase(window(41));
    otherEpoch.membership[window(41, 700, 5)] = {10};
    Snapshot extraSpace = base;
    extraSpace.membership[window(41)].insert(11);
    Snapshot nowhere = base;
    nowhere.membership[window(43)] = {};
    for (const Snapshot& changed : {otherDisplay, otherEpoch, extraSpace, nowhere}) {
        EXPECT_NE(BaselinePin::hash(changed), BaselinePin::hash(base));
    }
}

}  // namespace
