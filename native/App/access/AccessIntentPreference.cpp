#include "native/App/access/AccessIntentPreference.h"

#include <nlohmann/json.hpp>

#include "platform/encoding/DecodingError.h"
#include "platform/encoding/JsonFields.h"
#include "platform/encoding/JsonWriter.h"
#include "platform/encoding/Sha256.h"

namespace vantoro {
namespace {
constexpr int64_t kFormat = 1;
}

std::string AccessIntentPreference::binding(const HostConfiguration& configuration) {
    const nlohmann::json names = nlohmann::json::array({configuration.Endpoint, configuration.DeviceID, configuration.BrowserKey});
    return platform::Sha256::hex(platform::JsonWriter::write(names));
}

std::optional<AccessIntentPreference::Value> AccessIntentPreference::decode(const std::vector<uint8_t>& bytes) {
    using namespace platform::JsonFields;
    try {
        const Json document = parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        const Json& entry = object(document, "entry");
        return Value{number(required(entry, "format")), string(required(entry, "binding")), boolean(required(entry, "enabled"))};
    } catch (const platform::DecodingError&) {
        return std::nullopt;
    }
}

std::optional<bool> AccessIntentPreference::remembered(const HostConfiguration& configuration,
                                                       const platform::UserDefaults& defaults) {
    const auto stored = defaults.dataForKey(defaultsKey);
    if (!stored || stored->size() > maxEntryBytes) return std::nullopt;
    const auto value = decode(*stored);
    try {
        if (!value || value->format != kFormat || value->binding != binding(configuration)) return std::nullopt;
    } catch (const platform::JsonWriteError&) {
        return std::nullopt;  // a pairing whose names are not UTF-8 has no binding
    }
    return value->enabled;
}

bool AccessIntentPreference::set(bool enabled, const HostConfiguration& configuration, platform::UserDefaults& defaults) {
    std::string encoded;
    try {
        nlohmann::ordered_json value;
        value["format"] = kFormat;
        value["binding"] = binding(configuration);
        value["enabled"] = enabled;
        encoded = platform::JsonWriter::write(value);
    } catch (const platform::JsonWriteError&) {
        return false;
    }
    defaults.setData(defaultsKey, std::vector<uint8_t>(encoded.begin(), encoded.end()));
    if (!defaults.synchronize()) return false;
    return remembered(configuration, defaults).value_or(false) == enabled;
}

}  // namespace vantoro
