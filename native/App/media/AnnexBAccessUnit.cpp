#include "native/App/media/AnnexBAccessUnit.h"

namespace vantoro {
namespace {

void appendUnit(std::vector<uint8_t>& out, std::span<const uint8_t> unit) {
    out.insert(out.end(), std::begin(AnnexBAccessUnit::startCode), std::end(AnnexBAccessUnit::startCode));
    out.insert(out.end(), unit.begin(), unit.end());
}

}  // namespace

std::optional<std::vector<uint8_t>> AnnexBAccessUnit::assemble(const std::vector<std::vector<uint8_t>>& parameterSets,
                                                               std::span<const uint8_t> lengthPrefixed) {
    std::vector<uint8_t> out;
    size_t parameterBytes = 0;
    for (const auto& set : parameterSets) parameterBytes += set.size() + 4;
    out.reserve(parameterBytes + lengthPrefixed.size());
    for (const auto& set : parameterSets) {
        if (!set.empty()) appendUnit(out, set);
    }
    const size_t count = lengthPrefixed.size();
    for (size_t offset = 4; offset <= count;) {
        const uint8_t* field = lengthPrefixed.data() + offset - 4;
        const size_t length = (size_t{field[0]} << 24) | (size_t{field[1]} << 16) | (size_t{field[2]} << 8) | field[3];
        if (length < 1 || length > count - offset) return std::nullopt;
        appendUnit(out, lengthPrefixed.subspan(offset, length));
        offset += length + 4;
    }
    return out;
}

}  // namespace vantoro
