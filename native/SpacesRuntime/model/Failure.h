#pragma once

#include <cstddef>
#include <exception>
#include <functional>

namespace vantoro {

// The error of the allocation planner and of model-level checks. No payload
// and no text: two failures are equal when their cases are.
class Failure : public std::exception {
public:
    enum class Case { invalidSnapshot, cancelled, unresolved, changed, invalidReceipt };

    explicit Failure(Case value) : value_(value) {}

    // Throws a Failure of `failure` unless `condition` holds.
    static void require(bool condition, Case failure) {
        if (!condition) throw Failure(failure);
    }

    Case value() const { return value_; }
    const char* what() const noexcept override;

    bool operator==(const Failure& other) const { return value_ == other.value_; }
    bool operator==(Case other) const { return value_ == other; }

private:
    Case value_;
};

}  // namespace vantoro

template <>
struct std::hash<vantoro::Failure> {
    size_t operator()(const vantoro::Failure& failure) const noexcept {
        return std::hash<int>()(static_cast<int>(failure.value()));
    }
};
