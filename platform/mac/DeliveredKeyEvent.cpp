#include "platform/mac/DeliveredKeyEvent.h"

#include <unistd.h>

#include <QString>

#include "platform/machine/SimError.h"
#include "platform/sim/SimulatedMac.h"

namespace vantoro::platform {

std::vector<DeliveredKeyEvent> DeliveredKeyEvent::since(uint64_t& after) {
    std::vector<DeliveredKeyEvent> delivered;
    const auto self = static_cast<int32_t>(::getpid());
    try {
        const auto state = sim::SimulatedMac::open().readShared();
        for (const auto& posted : state->hid.log) {
            if (posted.sequence <= after) continue;
            after = posted.sequence;
            if (posted.pid != self) continue;
            const std::u16string text = QString::fromStdString(posted.text).toStdU16String();
            delivered.push_back({static_cast<EventType>(posted.type), static_cast<uint16_t>(posted.keyCode), posted.flags, text});
        }
    } catch (const sim::SimError&) {
        return {};
    }
    return delivered;
}

}  // namespace vantoro::platform
