#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "native/App/diagnostics/DiagnosticFrame.h"

namespace vantoro::testing {
namespace {

using json = nlohmann::json;

platform::CaptureSample sampleWith(json attachments) {
    platform::CaptureSample sample;
    sample.attachments = std::move(attachments);
    return sample;
}

TEST(DiagnosticFrameTest, AttachmentsAreReadStrictly) {
    const auto frame =
        DiagnosticFrame::of(sampleWith({{platform::CaptureSample::statusKey, 0},
                                        {platform::CaptureSample::contentRectKey,
                                         {{"X", 0}, {"Y", -1'000'000}, {"Width", 1'000'000}, {"Height", 2}, {"extra", 1}}},
                                        {platform::CaptureSample::contentScaleKey, 1},
                                        {platform::CaptureSample::scaleFactorKey, true}}));
    EXPECT_EQ(frame.status, 0);
    EXPECT_EQ(frame.contentRect, (DiagnosticRect{0, -1'000'000, 1'000'000, 2})) << "the limit itself is allowed";
    EXPECT_EQ(frame.contentScale, 1.0);
    EXPECT_EQ(frame.scaleFactor, std::nullopt) << "a Boolean is no number";
    EXPECT_FALSE(frame.bufferWidth) << "no image buffer";
    EXPECT_TRUE(frame.finite());
    EXPECT_EQ(frame.toJson().dump(),
              R"({"status":0,"contentRect":{"x":0.0,"y":-1000000.0,"width":1000000.0,"height":2.0},"contentScale":1.0})");

    for (const json& status : {json(1.5), json(1025), json(-2), json("0"), json(nullptr)}) {
        EXPECT_EQ(DiagnosticFrame::of(sampleWith({{platform::CaptureSample::statusKey, status}})).status, -1) << status;
    }
    for (const json& rect :
         {json{{"X", 0}, {"Y", 0}, {"Width", 1}}, json{{"X", 1'000'000.5}, {"Y", 0}, {"Width", 1}, {"Height", 1}}}) {
        EXPECT_FALSE(DiagnosticFrame::of(sampleWith({{platform::CaptureSample::contentRectKey, rect}})).contentRect) << rect;
    }
}

TEST(DiagnosticFrameTest, ScalesAndBufferSizesMustLieInTheirRanges) {
    DiagnosticFrame frame;
    EXPECT_TRUE(frame.finite()) << "no optional field at all";
    frame.contentScale = 1024;
    frame.bufferWidth = 32'768;
    EXPECT_TRUE(frame.finite());
    for (const double scale : {1024.5, -0.5}) {
        DiagnosticFrame scaled;
        scaled.scaleFactor = scale;
        EXPECT_FALSE(scaled.finite()) << scale;
    }
    frame.bufferHeight = 32'769;
    EXPECT_FALSE(frame.finite());
}

}  // namespace
}  // namespace vantoro::testing
