#include "native/SpacesRuntime/journal/LocalCreateReviewProof.h"
#include "native/SpacesRuntime/session/NativeSpacesSession.h"
#include "native/SpacesRuntime/session/SessionOperation.h"
#include "platform/tasks/Clock.h"

namespace vantoro {
namespace {

using Failure = NativeSpaceFailure::Case;

constexpr auto refuseUnless = NativeSpaceFailure::require;

// The local user's authority as read when a recording began: the recording
// goes on only while it is still exactly this one.
class LocalRecording {
public:
    LocalRecording(NativeSpacesSession::LocalAction action, NativeSpacesSession::LocalAuthority authority,
                   platform::CancellationToken cancellation)
        : authority_(std::move(authority)), cancellation_(std::move(cancellation)) {
        const auto initial = action == NativeSpacesSession::LocalAction::authorized ? authority_() : std::nullopt;
        refuseUnless(initial.has_value(), Failure::cancelled);
        initial_ = *initial;
    }

    const LocalSpaceAuthority& initial() const { return initial_; }
    bool stillValid() const { return !cancellation_.isCancelled() && authority_() == initial_; }
    // The pause before the record is written, after which nothing may have changed.
    QCoro::Task<void> settle() const {
        co_await platform::Clock::current().pause(std::chrono::milliseconds(1), cancellation_);
        refuseUnless(stillValid(), Failure::cancelled);
    }
    std::function<bool()> stillValidCheck() const {
        return [this] { return stillValid(); };
    }

private:
    NativeSpacesSession::LocalAuthority authority_;
    platform::CancellationToken cancellation_;
    LocalSpaceAuthority initial_;
};

// A fresh observation when one can be taken: an abandonment records what it
// could see, and nothing when it could see nothing.
std::optional<RawSpaceObservation> observationIfAny(const NativeSpaceAdapter& adapter) {
    try {
        return adapter.rawObservation({});
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool sameState(const RawSpaceObservation& observed, const LocalCreateReview& fresh, const LocalCreateReview& expected) {
    return observed.spaces == expected.observation.spaces && observed.windows == expected.observation.windows &&
           fresh.missingWindows == expected.missingWindows;
}

}  // namespace

Intent NativeSpacesSession::eligibleLocalCreateReview() const { return journal_.eligibleUnknownCreate(); }

LocalCreateAbandonment NativeSpacesSession::previewLocalCreateAbandonment(const LocalSpaceAuthority& local) {
    refuseUnless(!activity_.running, Failure::cancelled);
    const Intent intent = journal_.eligibleUnknownCreate();
    return LocalCreateAbandonment::inspect(intent.before, observationIfAny(*adapter_), local);
}

LocalCreateReview NativeSpacesSession::previewLocalCreateReview(const LocalSpaceAuthority& local) {
    refuseUnless(!activity_.running, Failure::cancelled);
    const Intent intent = journal_.eligibleUnknownCreate();
    return LocalCreateReviewProof::inspect(intent.command, intent.before, adapter_->rawObservation({}), local);
}

QCoro::Task<LocalCreateAbandonment> NativeSpacesSession::abandonLocalCreate(platform::Uuid expectedIntent, LocalAction action,
                                                                            LocalAuthority localAuthority,
                                                                            platform::CancellationToken cancellation) {
    refuseUnless(!activity_.running, Failure::cancelled);
    const LocalRecording local(action, std::move(localAuthority), cancellation);
    const SessionOperation operation(activity_, directory_, SessionOperation::WriterLock::siblingsMayOweRestorations,
                                     std::nullopt);
    const Intent intent = journal_.eligibleUnknownCreate();
    refuseUnless(intent.id == expectedIntent, Failure::identityChanged);
    const auto observation = observationIfAny(*adapter_);
    co_await local.settle();
    LocalCreateAbandonment record =
        journal_.abandonUnknownCreate(intent.id, observation, local.initial(), local.stillValidCheck());
    settleCreateReview();
    co_return record;
}

QCoro::Task<LocalCreateReview> NativeSpacesSession::acknowledgeLocalCreateReview(LocalCreateReview expected, LocalAction action,
                                                                                 LocalAuthority localAuthority,
                                                                                 platform::CancellationToken cancellation) {
    refuseUnless(!activity_.running, Failure::cancelled);
    const LocalRecording local(action, std::move(localAuthority), cancellation);
    const SessionOperation operation(activity_, directory_, SessionOperation::WriterLock::siblingsMayOweRestorations,
                                     std::nullopt);
    const Intent intent = journal_.eligibleUnknownCreate();
    const RawSpaceObservation observation = adapter_->rawObservation({});
    const LocalCreateReview fresh = LocalCreateReviewProof::inspect(intent.command, intent.before, observation, local.initial());
    refuseUnless(sameState(observation, fresh, expected), Failure::identityChanged);
    co_await local.settle();
    LocalCreateReview record = journal_.reviewUnknownCreate(intent.id, observation, local.initial(), local.stillValidCheck());
    settleCreateReview();
    co_return record;
}

void NativeSpacesSession::settleCreateReview() {
    awaitingReview_ = false;
    complete_ = false;
    adapter_->retireBindings();
}

}  // namespace vantoro
