#pragma once

#include <memory>

class QUrl;

namespace vantoro::shell {

// Opens a page in the owner's default browser; tests see the page instead.
class BrowserOpener {
public:
    virtual ~BrowserOpener() = default;
    virtual void open(const QUrl& page) = 0;

    // The desktop's default browser.
    static std::shared_ptr<BrowserOpener> system();
};

}  // namespace vantoro::shell
