#pragma once

#include <cstdint>
#include <memory>

#include "native/SpacesRuntime/reviews/NativeDesktopVisitReviewInputGuard.h"

namespace vantoro::NativeDesktopVisitReview {

// The one owner of a review's InputGuard: installed when made (throwing as
// InputGuard::install does) and finished when it goes, on every path out of
// the review, success, error or cancellation alike.
class InputGuardScope {
public:
    InputGuardScope() : guard_(InputGuard::install()) {}
    ~InputGuardScope() { guard_->finish(); }
    InputGuardScope(const InputGuardScope&) = delete;
    InputGuardScope& operator=(const InputGuardScope&) = delete;

    uint64_t epoch() const { return guard_->epoch(); }
    // A review's check point: throws `refusal` (a NativeSpaceFailure or
    // JournalError case, as the check point names it) once any input counted.
    template <typename Failure>
    void requireNoInput(typename Failure::Case refusal) const {
        Failure::require(epoch() == 0, refusal);
    }

private:
    std::shared_ptr<InputGuard> guard_;
};

}  // namespace vantoro::NativeDesktopVisitReview
