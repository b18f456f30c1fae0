#include "native/App/capture/start/NativeCreateReview.h"

#include <memory>
#include <optional>

#include "native/App/pairing/MacError.h"
#include "platform/tasks/CancellationToken.h"

namespace vantoro {
namespace {

void requireValid(const NativeCreateReview::StillValid& stillValid) {
    if (!stillValid()) throw MacError::message(NativeCreateReview::refusedText);
}

// The run's create left unknown that a review may settle; nothing when the
// run has none (or its journal cannot say).
std::optional<Intent> eligibleCreate(const NativeSpacesSession& session) {
    try {
        const Intent intent = session.eligibleLocalCreateReview();
        if (intent.command.isCreate()) return intent;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

}  // namespace

NativeCreateReview::NativeCreateReview(std::function<std::vector<std::filesystem::path>()> runs,
                                       NativeSpacesSession::LocalAuthority localAuthority)
    : runs_(std::move(runs)), localAuthority_(std::move(localAuthority)) {}

NativeCreateReview::Preview NativeCreateReview::preview(const StillValid& stillValid) const {
    requireValid(stillValid);
    // Every run is opened (a run that cannot be is an error) before the
    // candidates are counted.
    std::vector<std::unique_ptr<NativeSpacesSession>> candidates;
    for (const auto& run : runs_()) {
        // Observers only: no desktop effect of these sessions is let through.
        auto session = std::make_unique<NativeSpacesSession>(run, NativeSpacePolicy::disabled);
        if (eligibleCreate(*session)) candidates.push_back(std::move(session));
    }
    if (candidates.size() != 1) throw MacError::message(notExactlyOneText);
    NativeSpacesSession& chosen = *candidates.front();
    const Intent create = chosen.eligibleLocalCreateReview();
    const auto local = localAuthority_();
    if (!local) throw MacError::message(refusedText);
    Preview preview{chosen.directory(), create.id, chosen.previewLocalCreateAbandonment(*local)};
    if (!stillValid()) throw platform::CancellationError();
    return preview;
}

QCoro::Task<LocalCreateAbandonment> NativeCreateReview::acknowledge(Preview preview, StillValid stillValid) const {
    requireValid(stillValid);
    NativeSpacesSession session(preview.directory, NativeSpacePolicy::disabled);
    if (session.eligibleLocalCreateReview().id != preview.intentID) throw MacError::message(changedText);
    // The recording goes on only while the owner's authority and the caller's
    // validity both hold; the session's refusal is the review's error.
    auto authority = [this, stillValid]() -> std::optional<LocalSpaceAuthority> {
        if (!stillValid()) return std::nullopt;
        return localAuthority_();
    };
    auto abandoned = session.abandonLocalCreate(preview.intentID, NativeSpacesSession::LocalAction::authorized, authority);
    co_return co_await std::move(abandoned);
}

}  // namespace vantoro
