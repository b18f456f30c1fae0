// The transport helper's output: the bounded line buffer, then each line as
// an event: its parse, name, typed members, preparation, and an accepted
// offer's checks.
#include <span>

#include <gtest/gtest.h>

#include "native/App/shell/session/HelperEventMembers.h"
#include "native/App/transport/TransportEvents.h"
#include "native/App/transport/TransportLineBuffer.h"
#include "tests/fuzz/support/CorpusReplay.h"
#include "tests/fuzz/support/FuzzInput.h"

namespace vantoro::fuzz {
namespace {

constexpr int64_t kWallMilliseconds = 1'765'000'000'000;

// The typed members the application reads of the events it acts on.
void readMembers(const nlohmann::json& event) {
    using Members = shell::HelperEventMembers;
    for (const char* key : {"session", "offerUntil", "reason", "code", "validForMs", "until", "phase"}) {
        Members::string(event, key);
        Members::integer(event, key);
        Members::number(event, key);
        Members::real(event, key);
        Members::boolean(event, key);
        Members::object(event, key);
    }
}

void readEvent(std::string_view line) {
    const auto event = TransportEvents::parse(line);
    if (!event) return;
    readMembers(*event);
    const auto name = TransportEvents::name(*event);
    if (name == TransportEvents::offerAccepted) {
        if (const auto offer = TransportEvents::offer(*event);
            offer && TransportEvents::acceptable(*offer, kWallMilliseconds, 1.5)) {
            TransportEvents::retainedMessage(*offer);
        }
        return;
    }
    TransportEvents::prepared(*event, 12.5);
}

}  // namespace

// The input arrives in chunks cut at its NUL bytes, as reads of a pipe would.
void helperEvents(const uint8_t* data, size_t size) {
    TransportLineBuffer buffer;
    for (const auto chunk : partsOf(textOf(data, size))) {
        if (!buffer.append(std::span(reinterpret_cast<const uint8_t*>(chunk.data()), chunk.size()))) return;
        while (const auto line = buffer.nextLine()) readEvent(*line);
    }
}

TEST(HelperEventsFuzz, ReplaysItsCorpus) { replayCorpus("helperEvents", helperEvents); }

}  // namespace vantoro::fuzz
