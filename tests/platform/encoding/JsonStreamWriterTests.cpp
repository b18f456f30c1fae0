#include <cstdint>
#include <functional>
#include <limits>
#include <stdexcept>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/encoding/JsonReader.h"
#include "platform/encoding/JsonStreamWriter.h"
#include "platform/encoding/JsonWriter.h"

using nlohmann::ordered_json;
using namespace vantoro::platform;

namespace {

// The streamed form of every kind of value, empty containers and a spliced
// value included, is the tree writer's byte for byte.
TEST(JsonStreamWriterTest, StreamedValuesAreTheTreeWritersBytes) {
    JsonStreamWriter out;
    out.beginObject();
    out.key("a/\"b\"");
    out.beginArray();
    out.integer(std::numeric_limits<int64_t>::min());
    out.integer(std::numeric_limits<uint64_t>::max());
    out.integer(int32_t{-7});
    out.integer(uint8_t{255});
    out.number(100.0);
    out.number(-0.0);
    out.number(0.1);
    out.number(1.78e21);
    out.boolean(false);
    out.null();
    out.string("tab\there \xC3\xA9 \x01");
    out.beginObject();
    out.endObject();
    out.beginArray();
    out.endArray();
    out.endArray();
    out.key("spliced");
    out.encoded(R"({"x":[1,2]})");
    out.key("tree");
    out.value(ordered_json{{"z", 1}, {"a", nullptr}});
    out.endObject();

    ordered_json tree;
    tree["a/\"b\""] =
        ordered_json::array({std::numeric_limits<int64_t>::min(), std::numeric_limits<uint64_t>::max(), -7, 255, 100.0, -0.0, 0.1,
                             1.78e21, false, nullptr, "tab\there \xC3\xA9 \x01", ordered_json::object(), ordered_json::array()});
    tree["spliced"] = ordered_json{{"x", {1, 2}}};
    tree["tree"] = ordered_json{{"z", 1}, {"a", nullptr}};
    EXPECT_EQ(out.take(), JsonWriter::write(tree));
}

TEST(JsonStreamWriterTest, CallsOutOfPlaceAreRefused) {
    struct Case {
        const char* what;
        std::function<void(JsonStreamWriter&)> calls;
    };
    const Case cases[] = {
        {"a value where a key belongs",
         [](JsonStreamWriter& out) {
             out.beginObject();
             out.integer(1);
         }},
        {"two values for one key",
         [](JsonStreamWriter& out) {
             out.beginObject();
             out.key("k");
             out.null();
             out.null();
         }},
        {"a key in an array",
         [](JsonStreamWriter& out) {
             out.beginArray();
             out.key("k");
         }},
        {"a key after a key",
         [](JsonStreamWriter& out) {
             out.beginObject();
             out.key("k");
             out.key("l");
         }},
        {"a key at the top", [](JsonStreamWriter& out) { out.key("k"); }},
        {"an object closed as an array",
         [](JsonStreamWriter& out) {
             out.beginObject();
             out.endArray();
         }},
        {"an object closed after its key",
         [](JsonStreamWriter& out) {
             out.beginObject();
             out.key("k");
             out.endObject();
         }},
        {"a close with nothing open", [](JsonStreamWriter& out) { out.endArray(); }},
        {"two values at the top",
         [](JsonStreamWriter& out) {
             out.null();
             out.encoded("1");
         }},
        {"an empty spliced value",
         [](JsonStreamWriter& out) {
             out.beginArray();
             out.encoded("");
         }},
        {"taking an open array",
         [](JsonStreamWriter& out) {
             out.beginArray();
             out.take();
         }},
        {"taking nothing", [](JsonStreamWriter& out) { out.take(); }},
    };
    for (const auto& c : cases) {
        JsonStreamWriter out;
        EXPECT_THROW(c.calls(out), std::logic_error) << c.what;
    }
}

// A writer started inside enclosing levels counts them toward the bound, so a
// value written apart and spliced in is refused exactly where it would be
// refused written in place.
TEST(JsonStreamWriterTest, TheNestingBoundCountsTheEnclosingLevels) {
    const int limit = JsonReader::maxNesting;
    JsonStreamWriter inner(limit - 1);
    EXPECT_EQ(inner.depth(), limit - 1);
    inner.beginArray();
    EXPECT_THROW(inner.beginObject(), JsonWriteError);

    JsonStreamWriter full(limit);
    full.integer(1);
    EXPECT_EQ(full.take(), "1");
    JsonStreamWriter over(limit);
    EXPECT_THROW(over.beginArray(), JsonWriteError);
    EXPECT_THROW(JsonStreamWriter(2).string("\xFF"), JsonWriteError);
}

}  // namespace
