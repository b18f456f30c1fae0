#include <gtest/gtest.h>

#include "native/SpacesRuntime/calibration/CalibrationCommand.h"
#include "native/SpacesRuntime/calibration/CalibrationStage.h"
#include "platform/encoding/DecodingError.h"
#include "tests/spaces/SpacesFixtures.h"

namespace vantoro {
namespace {

using testing::window;

TEST(CalibrationLineTest, EveryLineReadsBackAsWrittenOnOneLine) {
    const OwnedStickyFixtureSample sample{true, {window(90), 0x801, 0x801}};
    const std::vector<CalibrationStage> stages = {
        {CalibrationStage::Ready{4242, 1'700'000'000'000'001ULL}},
        {CalibrationStage::Opened{window(90)}},
        {CalibrationStage::Sampled{CalibrationStage::SampleKind::normalBefore, sample}},
        {CalibrationStage::Sampled{CalibrationStage::SampleKind::sticky, sample}},
        {CalibrationStage::Sampled{CalibrationStage::SampleKind::normalAfter, sample}},
        {CalibrationStage::Closed{}},
    };
    for (const auto& stage : stages) {
        const std::string line = stage.toLine();
        SCOPED_TRACE(line);
        ASSERT_EQ(line.find('\n'), line.size() - 1);
        EXPECT_EQ(CalibrationStage::fromLine(std::string_view(line).substr(0, line.size() - 1)), stage);
    }
    EXPECT_EQ(stages[3].name(), "sticky");
    for (const CalibrationCommand command :
         {CalibrationCommand{CalibrationCommand::Calibrate{7}}, CalibrationCommand{CalibrationCommand::Exit{}}}) {
        const std::string line = command.toLine();
        EXPECT_EQ(CalibrationCommand::fromLine(std::string_view(line).substr(0, line.size() - 1)), command);
    }
    EXPECT_EQ(CalibrationCommand{CalibrationCommand::Exit{}}.toLine(), "{\"command\":\"exit\"}\n");
}

TEST(CalibrationLineTest, AnyOtherLineIsADecodingError) {
    const std::vector<std::string> commands = {
        "",
        "exit",
        "[]",
        "{}",
        R"({"command":"quit"})",
        R"({"command":"calibrate"})",
        R"({"command":"calibrate","display":0})",
        R"({"command":"calibrate","display":4294967296})",
        R"({"command":"calibrate","display":"1"})",
    };
    for (const auto& line : commands) {
        SCOPED_TRACE(line);
        EXPECT_THROW(CalibrationCommand::fromLine(line), platform::DecodingError);
    }
    const std::vector<std::string> stages = {
        R"({"stage":"ready","pid":0,"birth":1})",
        R"({"stage":"ready","pid":2147483648,"birth":1})",
        R"({"stage":"ready"})",
        R"({"stage":"opened"})",
        R"({"stage":"sticky","sample":{}})",
        R"({"stage":"done"})",
        R"({"pid":1})",
    };
    for (const auto& line : stages) {
        SCOPED_TRACE(line);
        EXPECT_THROW(CalibrationStage::fromLine(line), platform::DecodingError);
    }
}

}  // namespace
}  // namespace vantoro
