#include <string>

#include <gtest/gtest.h>

#include "native/App/cli/InspectionText.h"

namespace vantoro::testing {
namespace {

using cli::InspectionText::decoded;

TEST(InspectionTextTest, IllFormedBytesBecomeReplacementCharacters) {
    const std::string replacement = "\xEF\xBF\xBD";
    const struct {
        std::string bytes;
        std::string text;
    } cases[] = {
        {R"({"current":42,"name":"Fenêtre"})", R"({"current":42,"name":"Fenêtre"})"},
        {"a\xFF"
         "b",
         "a" + replacement + "b"},
        {"\xC3", replacement},                             // cut off inside a sequence
        {std::string("a\0b", 3), std::string("a\0b", 3)},  // a NUL byte is kept, not the end
        {"", ""},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(decoded(bytes), text) << bytes;
}

}  // namespace
}  // namespace vantoro::testing
