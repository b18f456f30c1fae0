#include "native/SpacesRuntime/fullscreen/LocalOwnedFullscreenProbe.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <string_view>
#include <type_traits>

#include "native/SpacesRuntime/fullscreen/FullscreenReadValues.h"

namespace vantoro {
namespace {

using Arguments = std::vector<std::string>;
using FullscreenReadValues::requireUnchanged;

size_t occurrences(const Arguments& arguments, std::string_view option) {
    return size_t(std::count(arguments.begin(), arguments.end(), option));
}

// One optional sign, then ASCII digits only, within `Integer`'s range. A
// negative zero reads as zero.
template <typename Integer>
std::optional<Integer> decimal(std::string_view text) {
    const bool negative = !text.empty() && text.front() == '-';
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    uint64_t magnitude = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if (!negative) {
        if (magnitude > uint64_t(std::numeric_limits<Integer>::max())) return std::nullopt;
        return Integer(magnitude);
    }
    if (magnitude == 0) return Integer(0);
    if constexpr (std::is_unsigned_v<Integer>) {
        return std::nullopt;
    } else {
        if (magnitude > uint64_t(std::numeric_limits<Integer>::max()) + 1) return std::nullopt;
        return Integer(-int64_t(magnitude - 1) - 1);
    }
}

template <typename Integer>
Integer positive(const std::string& text) {
    const auto value = decimal<Integer>(text);
    requireUnchanged(value && *value > 0);
    return *value;
}

}  // namespace

std::optional<LocalOwnedFullscreenProbe> LocalOwnedFullscreenProbe::parse(const Arguments& arguments) {
    if (occurrences(arguments, option) == 0) return std::nullopt;
    requireUnchanged(occurrences(arguments, option) == 1);
    requireUnchanged(occurrences(arguments, "--probe-capture") == 1);
    requireUnchanged(occurrences(arguments, "--native-spaces") > 0);
    requireUnchanged(occurrences(arguments, "--retina-phone") > 0);
    requireUnchanged(occurrences(arguments, "--probe-native-display-route") == 0);
    requireUnchanged(occurrences(arguments, "--physical") == 0);
    const size_t k = size_t(std::find(arguments.begin(), arguments.end(), option) - arguments.begin());
    requireUnchanged(k + 3 < arguments.size());
    const auto pid = positive<int32_t>(arguments[k + 1]);
    const auto number = positive<uint32_t>(arguments[k + 2]);
    const auto epoch = positive<uint64_t>(arguments[k + 3]);
    return LocalOwnedFullscreenProbe{Window{number, pid, epoch}};
}

void LocalOwnedFullscreenProbe::requireExact(const std::optional<Window>& resolved) const {
    requireUnchanged(resolved.has_value() && *resolved == window);
}

}  // namespace vantoro
