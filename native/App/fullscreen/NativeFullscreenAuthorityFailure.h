#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>

namespace vantoro {

// Why the capture stop no longer has authority over a display teardown. The
// raw values are the numeric codes the stop records; the preimage handshake
// throws only `adapter`. It has no sentence of its own: what() is the generic
// description of its raw value.
class NativeFullscreenAuthorityFailure : public std::exception {
public:
    enum class Case : int64_t { generation = 1, input = 2, adapter = 3, currentSelection = 4, occupancy = 5 };

    static constexpr const char* kTypeName = "NativeFullscreenTeardown.AuthorityFailure";

    explicit NativeFullscreenAuthorityFailure(Case value);
    // Nothing for a raw value that names no case.
    static std::optional<NativeFullscreenAuthorityFailure> fromRawValue(int64_t raw);

    Case value() const { return value_; }
    int64_t rawValue() const { return static_cast<int64_t>(value_); }
    const char* what() const noexcept override { return description_.c_str(); }

    bool operator==(const NativeFullscreenAuthorityFailure& other) const { return value_ == other.value_; }
    bool operator==(Case other) const { return value_ == other; }

private:
    Case value_;
    std::string description_;
};

}  // namespace vantoro
