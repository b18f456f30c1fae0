#include "native/App/shell/window/BrowserOpener.h"

#include <QDesktopServices>
#include <QUrl>

namespace vantoro::shell {
namespace {

class DesktopBrowser final : public BrowserOpener {
public:
    void open(const QUrl& page) override { QDesktopServices::openUrl(page); }
};

}  // namespace

std::shared_ptr<BrowserOpener> BrowserOpener::system() { return std::make_shared<DesktopBrowser>(); }

}  // namespace vantoro::shell
