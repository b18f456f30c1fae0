#pragma once

#include <optional>
#include <string>

namespace vantoro::shell {

// What the window shows of the updates: the Updates card's line and button,
// and the banner with its "Update now". The update flow tells it what to
// show; only the window draws it. Main thread only.
class UpdateView {
public:
    // Whether the update buttons take a press: not while an install runs.
    enum class Actions { enabled, disabled };

    // What a stored policy offers: a newer release (the button's text and the
    // banner's visibility), and the banner's text when the policy names a release.
    struct Offer {
        bool newerRelease = false;
        std::optional<std::string> bannerText;
    };

    virtual ~UpdateView() = default;

    virtual void showUpdateLine(const std::string& text) = 0;
    virtual void showUpdateOffer(const Offer& offer) = 0;
    // The banner's text while an install runs, and how it ended.
    virtual void showUpdateProgress(const std::string& text) = 0;
    virtual void allowUpdateActions(Actions actions) = 0;
};

}  // namespace vantoro::shell
