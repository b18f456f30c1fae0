#include "native/App/shell/canvas/StartedCanvasKey.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace vantoro::shell {
namespace {

using nlohmann::json;
using Plan = SourcePreservingCanvasPlan;

struct KeyCase {
    const char* name;
    json resolved;
    json started;
    std::optional<Plan::Basis> basis;  // a source canvas plan with this basis
    std::optional<platform::Size> originalSourceSize;
    std::optional<platform::Size> minimum;
    std::string key;  // mode:width:height:scale:minimumWidth:minimumHeight
};

SessionDisplayFacts factsOf(const KeyCase& row) {
    SessionDisplayFacts facts;
    if (row.basis) {
        Plan plan;
        plan.basis = *row.basis;
        facts.sourceCanvasPlan = plan;
    }
    facts.originalSourceSize = row.originalSourceSize;
    return facts;
}

TEST(StartedCanvasKeyTest, TheKeyNamesTheCanvasInForceWithItsMinimumSides) {
    const json request{{"width", 1170}, {"height", 2532}, {"scale", 1}};
    const json retried{{"scale", 2}};
    const Plan::Basis readable = Plan::CapCutReadability{{1600.6, 900.2}};
    const Plan::Basis original = Plan::PreserveOriginal{};
    const KeyCase cases[] = {
        {"no plan is readable with no minimum, whatever the window needed", request, request, std::nullopt,
         platform::Size{800, 600}, platform::Size{2000, 1000}, "0:1170:2532:1:0:0"},
        {"the stream's scale after a retry, not the request's", request, retried, std::nullopt, std::nullopt, std::nullopt,
         "0:1170:2532:2:0:0"},
        {"absent sides are 0 and an absent scale is 2", json::object(), json::object(), std::nullopt, std::nullopt, std::nullopt,
         "0:0:0:2:0:0"},
        {"a readability floor is the base, truncated", request, request, readable, platform::Size{3000, 3000}, std::nullopt,
         "1:1170:2532:1:1600:900"},
        {"otherwise the original source size", request, request, original, platform::Size{1440.9, 810}, std::nullopt,
         "1:1170:2532:1:1440:810"},
        {"neither gives 0 by 0", request, request, original, std::nullopt, std::nullopt, "1:1170:2532:1:0:0"},
        {"each side is the larger of the base and the window's need", request, request, original, platform::Size{1440, 810},
         platform::Size{1900.5, 700}, "1:1170:2532:1:1900:810"},
        {"a negative need counts as nothing", request, request, original, std::nullopt, platform::Size{-5, 640},
         "1:1170:2532:1:0:640"},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(StartedCanvasKey::of(row.resolved, row.started, factsOf(row), row.minimum), row.key) << row.name;
    }
}

}  // namespace
}  // namespace vantoro::shell
