#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "native/App/activelayout/CanvasTransitionPreparation.h"
#include "tests/support/RunTask.h"

using namespace vantoro;
using namespace vantoro::testing;

namespace {

// Records every step the preparation takes; `valid()` answers from a script.
struct Steps {
    std::vector<bool> validity;
    std::vector<std::string> log;
    bool readyThrows = false;

    QCoro::Task<void> run(platform::CancellationToken token = {}) {
        return CanvasTransitionPreparation::run(
            [this] {
                const bool answer = validity.at(std::count(log.begin(), log.end(), "valid"));
                log.push_back("valid");
                return answer;
            },
            [this]() -> QCoro::Task<void> {
                log.push_back("cleanup");
                co_return;
            },
            [this] {
                log.push_back("ready");
                if (readyThrows) throw std::runtime_error("no fresh connection");
            },
            token);
    }
};

}  // namespace

TEST(CanvasTransitionPreparationTest, RunsCleanupThenReadyWhileTheStartHolds) {
    Steps steps{{true, true, true}};
    runTask(steps.run());
    EXPECT_EQ(steps.log, (std::vector<std::string>{"valid", "cleanup", "valid", "ready", "valid"}));
}

TEST(CanvasTransitionPreparationTest, StopsAtTheFirstLossOfValidity) {
    Steps invalid{{false}};
    EXPECT_THROW(runTask(invalid.run()), platform::CancellationError);
    EXPECT_EQ(invalid.log, (std::vector<std::string>{"valid"}));

    Steps afterCleanup{{true, false}};
    EXPECT_THROW(runTask(afterCleanup.run()), platform::CancellationError);
    EXPECT_EQ(afterCleanup.log, (std::vector<std::string>{"valid", "cleanup", "valid"}));

    Steps afterReady{{true, true, false}};
    EXPECT_THROW(runTask(afterReady.run()), platform::CancellationError);

    Steps cancelled{{true, true, true}};
    platform::CancellationToken token;
    token.cancel();
    EXPECT_THROW(runTask(cancelled.run(token)), platform::CancellationError);
    EXPECT_TRUE(std::find(cancelled.log.begin(), cancelled.log.end(), "cleanup") == cancelled.log.end());
}

TEST(CanvasTransitionPreparationTest, ReadysErrorPassesWithoutAnotherValidityTest) {
    Steps steps{{true, true}};
    steps.readyThrows = true;
    EXPECT_THROW(runTask(steps.run()), std::runtime_error);
    EXPECT_EQ(steps.log, (std::vector<std::string>{"valid", "cleanup", "valid", "ready"}));
}
