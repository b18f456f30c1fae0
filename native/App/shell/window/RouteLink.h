#pragma once

#include <functional>

#include "native/App/access/ConnectionRoute.h"

class QPushButton;

namespace vantoro::shell {

// The footer's dark "Tailscale" link that opens the connection-route sheet.
// Main thread only (it creates and draws a widget).
namespace RouteLink {

// The link, drawn for `route`; a press calls `pressed`.
QPushButton* make(const ConnectionRoute& route, std::function<void()> pressed);
// Redraws its title: a dot marks a route other than any network.
void draw(QPushButton& link, const ConnectionRoute& route);

}  // namespace RouteLink

}  // namespace vantoro::shell
