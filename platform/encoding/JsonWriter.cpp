#include "platform/encoding/JsonWriter.h"

#include "platform/encoding/JsonStreamWriter.h"

namespace vantoro::platform::JsonWriter {

std::string write(const nlohmann::ordered_json& value) {
    JsonStreamWriter writer;
    writer.value(value);
    return writer.take();
}

std::string write(const nlohmann::json& value) { return canonical(value); }

std::string canonical(const nlohmann::ordered_json& value) {
    JsonStreamWriter writer;
    writer.canonicalValue(value);
    return writer.take();
}

std::string canonical(const nlohmann::json& value) {
    JsonStreamWriter writer;
    writer.canonicalValue(value);
    return writer.take();
}

}  // namespace vantoro::platform::JsonWriter
