#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>

#include <QCoro/QCoroTask>

#include "native/SpacesRuntime/fullscreen/NativeFullscreenObservation.h"

namespace vantoro {

// The capture stop's read-only observation of the app in front of a
// fullscreen capture's display before the display teardown journals anything.
// Right after the display route changed the window server's picture may still
// move, so a `changed` observation may be taken again, but only while a
// decisive proof of the display binding stays exactly the same, at most three
// observations in all and never beyond 2 seconds. Nothing is changed.
class FullscreenPrejournalReadiness final {
public:
    FullscreenPrejournalReadiness() = delete;

    static constexpr double kDeadlineSeconds = 2.0;
    static constexpr int kObservations = 3;

    // The read ran out of its 2 seconds (or the clock could not be trusted).
    class Failure : public std::exception {
    public:
        enum class Case { deadline };
        explicit Failure(Case value) : value_(value) {}
        Case value() const { return value_; }
        const char* what() const noexcept override { return "FullscreenPrejournalReadiness.Failure error 0."; }

    private:
        Case value_;
    };

    // The decisive proof: where the mirror route resolves, both displays'
    // UUIDs and the owned display's preimage the teardown is bound to.
    struct Binding {
        uint32_t display = 0;
        std::string physicalUUID;
        std::string virtualUUID;
        std::string ownedPreimage;

        bool operator==(const Binding&) const = default;
    };

    struct Operations {
        // False ends the read with a cancellation error.
        std::function<bool()> valid;
        // May throw; must stay equal once decided.
        std::function<Binding()> proof;
        std::function<NativeFullscreenObservation()> observe;
        std::function<bool(const std::exception_ptr&)> retryable;
        std::function<QCoro::Task<void>()> pause;
        // Seconds; the platform clock's uptime when not given.
        std::function<double()> now;
    };

    // The observation, or what ended the read: platform::CancellationError
    // (validity lost or the binding changed), Failure, an observation error
    // that may not be retried or the third one, or an error of `proof` or
    // `pause`.
    static QCoro::Task<NativeFullscreenObservation> read(Operations operations);
};

}  // namespace vantoro
