#include "native/SpacesRuntime/capcut/CapCutLedgerFields.h"

#include "native/SpacesRuntime/capcut/CapCutRefreshFailure.h"
#include "platform/encoding/DecodingError.h"
#include "platform/encoding/JsonFields.h"

namespace vantoro::CapCutLedgerFields {
namespace {

const Json& value(const Json& parent, const char* key) {
    CapCutRefreshFailure::require(parent.is_object() && parent.contains(key), CapCutRefreshFailure::Case::held);
    return parent.at(key);
}

template <typename Read>
auto heldUnless(const Json& parent, const char* key, Read read) {
    const Json& found = value(parent, key);
    try {
        return read(found);
    } catch (const platform::DecodingError&) {
        throw CapCutRefreshFailure(CapCutRefreshFailure::Case::held);
    }
}

}  // namespace

Json parseObject(std::string_view bytes) {
    Json parsed = platform::JsonFields::parse(bytes);
    CapCutRefreshFailure::require(parsed.is_object(), CapCutRefreshFailure::Case::held);
    return parsed;
}

const Json& object(const Json& parent, const char* key) {
    const Json& found = value(parent, key);
    CapCutRefreshFailure::require(found.is_object(), CapCutRefreshFailure::Case::held);
    return found;
}

int32_t int32(const Json& parent, const char* key) { return heldUnless(parent, key, platform::JsonFields::int32); }
uint32_t uint32(const Json& parent, const char* key) { return heldUnless(parent, key, platform::JsonFields::uint32); }
int64_t int64(const Json& parent, const char* key) { return heldUnless(parent, key, platform::JsonFields::int64); }
uint64_t uint64(const Json& parent, const char* key) { return heldUnless(parent, key, platform::JsonFields::uint64); }
bool boolean(const Json& parent, const char* key) { return heldUnless(parent, key, platform::JsonFields::boolean); }

bool numberEquals(const Json& parent, const char* key, const Json& expected) {
    return parent.is_object() && parent.contains(key) && parent.at(key).is_number() && parent.at(key) == expected;
}

bool positiveNumber(const Json& parent, const char* key) {
    return parent.is_object() && parent.contains(key) && parent.at(key).is_number() && parent.at(key) > Json(0);
}

}  // namespace vantoro::CapCutLedgerFields
