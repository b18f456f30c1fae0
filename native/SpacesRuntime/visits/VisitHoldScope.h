#pragma once

namespace vantoro {

// What of a desktop-visit journal's records counts towards its hold.
enum class VisitHoldScope {
    navigation,              // an unknown visit only
    navigationAndRestores,   // an unknown visit or a frame restore not yet finished
};

}  // namespace vantoro
