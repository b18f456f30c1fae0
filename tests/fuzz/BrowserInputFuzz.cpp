// The browser's input messages, one JSON object a line in the input's first
// part, applied in order by the input controller, then the second part typed
// as a text commit and the third pasted as a clipboard commit. The events
// leave through a counting stand-in instead of the machine, with Accessibility
// trusted, so every rule of every message is reached.
#include <optional>

#include <gtest/gtest.h>

#include "native/App/input/InputController.h"
#include "platform/encoding/JsonReader.h"
#include "tests/fuzz/support/CorpusReplay.h"
#include "tests/fuzz/support/FuzzInput.h"
#include "tests/fuzz/support/Refusals.h"

namespace vantoro::fuzz {
namespace {

input::InputController::Operations countingOperations(size_t& posted) {
    input::InputController::Operations operations;
    operations.authorized = [] { return true; };
    operations.post = [&posted](platform::SyntheticEvent) { ++posted; };
    operations.uptime = [&posted] { return 100.0 + static_cast<double>(posted) * 0.05; };
    operations.doubleClickInterval = [] { return 0.5; };
    operations.makeTextEvent = [](const std::u16string&, bool) {
        return std::optional<platform::SyntheticEvent>(platform::SyntheticEvent{});
    };
    operations.writeClipboard = [](const std::string&) { return true; };
    operations.systemAction = [](input::SystemAction) {};
    return operations;
}

// Mission Control's follow-up waits 600 ms on the clock for a later turn,
// which a fuzzed input never gives; its message is left out.
bool waitsForALaterTurn(const nlohmann::json& message) {
    return message.is_object() && message.value("type", nlohmann::json()) == "system" &&
           message.value("action", nlohmann::json()) == "mission-control";
}

void applyLines(input::InputController& controller, std::string_view lines) {
    size_t start = 0;
    while (start <= lines.size()) {
        const size_t end = std::min(lines.find('\n', start), lines.size());
        std::optional<nlohmann::json> message;
        refusalsAllowed<JsonParseError, JsonRangeError>(
            [&] { message = platform::JsonReader::parse(lines.substr(start, end - start)); });
        // A message that parses is acted on or ignored, never refused.
        if (message && !waitsForALaterTurn(*message)) controller.apply(*message);
        start = end + 1;
    }
}

}  // namespace

void browserInput(const uint8_t* data, size_t size) {
    const auto parts = partsOf(textOf(data, size));
    size_t posted = 0;
    input::InputController controller(countingOperations(posted));
    applyLines(controller, partAt(parts, 0));
    const auto stillValid = [] { return true; };
    controller.commitText(std::string(partAt(parts, 1)), stillValid);
    controller.commitClipboard(std::string(partAt(parts, 2)), stillValid);
    controller.release(true);
}

TEST(BrowserInputFuzz, ReplaysItsCorpus) { replayCorpus("browserInput", browserInput); }

}  // namespace vantoro::fuzz
