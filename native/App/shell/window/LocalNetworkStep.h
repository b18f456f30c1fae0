#pragma once

#include <QObject>

#include "native/App/access/LocalNetworkProbe.h"

class QWidget;

namespace vantoro::shell {

class OwnerWindow;

// The Local Network step of the setup: an explanation once per install, then
// the probe that makes the system ask, and the card shown while the owner
// refuses. It owns the probe and whether the explanation is on screen.
// Main thread only.
class LocalNetworkStep : public QObject {
public:
    explicit LocalNetworkStep(OwnerWindow& window) : window_(window) {}

    // The explanation, once per install, then the probe; cheap enough for every refresh.
    void prepare();
    // The card, hidden until the refresh shows it; the probe's changes refresh the window.
    QWidget* makeCard();
    const LocalNetworkProbe& probe() const { return probe_; }

private:
    OwnerWindow& window_;
    LocalNetworkProbe probe_;
    // The Local Network explanation is on screen.
    bool explaining_ = false;
};

}  // namespace vantoro::shell
