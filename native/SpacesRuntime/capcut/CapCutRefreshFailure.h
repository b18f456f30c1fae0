#pragma once

#include <cstddef>
#include <exception>
#include <functional>

namespace vantoro {

// Why a CapCut fullscreen refresh, its journal or one of its local reviews
// stopped. The sentence (`what()`) is what the user sees; callers decide on
// the case. `changed` and `held` come from the refresh and the readers,
// `storage` from a journal file or directory that is not as written.
class CapCutRefreshFailure : public std::exception {
public:
    enum class Case { changed, held, storage };

    explicit CapCutRefreshFailure(Case value) : value_(value) {}

    // Throws a failure of `failure` unless `condition` holds.
    static void require(bool condition, Case failure) {
        if (!condition) throw CapCutRefreshFailure(failure);
    }

    Case value() const { return value_; }
    const char* what() const noexcept override;

    bool operator==(const CapCutRefreshFailure& other) const { return value_ == other.value_; }
    bool operator==(Case other) const { return value_ == other; }

private:
    Case value_;
};

}  // namespace vantoro

template <>
struct std::hash<vantoro::CapCutRefreshFailure> {
    size_t operator()(const vantoro::CapCutRefreshFailure& failure) const noexcept {
        return std::hash<int>()(static_cast<int>(failure.value()));
    }
};
