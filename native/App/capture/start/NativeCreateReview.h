#pragma once

#include <filesystem>
#include <functional>

#include <qcoro/qcorotask.h>

#include "native/SpacesRuntime/ledger/LocalCreateAbandonment.h"
#include "native/SpacesRuntime/session/NativeSpacesSession.h"
#include "platform/encoding/Uuid.h"

namespace vantoro {

// Ending an old desktop creation whose outcome stayed unknown, at the local
// owner's request: the one eligible create among the runs that still hold
// recoverable moves is previewed, shown, and then given up as it stands
// (every current desktop and window kept, nothing confirmed, moved or
// retried), so that its run stops holding. The capture controller runs it
// once no capture, private display or desktop task of its own is about.
// Main thread only.
class NativeCreateReview {
public:
    using StillValid = std::function<bool()>;

    static constexpr const char* notExactlyOneText =
        "Exactly one eligible pending desktop creation is required. Nothing was changed.";
    static constexpr const char* changedText = "The pending creation changed. Nothing was reviewed.";
    static constexpr const char* refusedText = "Turn access off and disconnect before reviewing desktop creation.";
    static constexpr const char* endedText =
        "Previous desktop creation outcome remains unknown. Current desktops and windows were kept; the old attempt is "
        "ended without replay or ownership. Choose a separate action to continue.";

    struct Preview {
        std::filesystem::path directory;
        platform::Uuid intentID;
        LocalCreateAbandonment result;

        bool operator==(const Preview&) const = default;
    };

    // `runs` lists the runs that still hold recoverable moves (read afresh
    // at each step); `localAuthority` is the owner's authority now.
    NativeCreateReview(std::function<std::vector<std::filesystem::path>()> runs,
                       NativeSpacesSession::LocalAuthority localAuthority);

    // Writes nothing. MacError::message(refusedText) when `stillValid` is
    // false at the start, (notExactlyOneText) unless exactly one run has an
    // eligible unknown create; a run that cannot be opened stops it with its
    // error; platform::CancellationError when `stillValid` fails once the
    // preview is made.
    Preview preview(const StillValid& stillValid) const;
    // Gives up the previewed create. MacError::message(refusedText) when
    // `stillValid` is false at the start, (changedText) when the run's
    // eligible create is another now; the session's refusal (the owner's
    // input or the caller's validity gone meanwhile) and the journal's errors
    // pass through unchanged.
    QCoro::Task<LocalCreateAbandonment> acknowledge(Preview preview, StillValid stillValid) const;

private:
    std::function<std::vector<std::filesystem::path>()> runs_;
    NativeSpacesSession::LocalAuthority localAuthority_;
};

}  // namespace vantoro
