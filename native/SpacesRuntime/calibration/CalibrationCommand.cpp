#include "native/SpacesRuntime/calibration/CalibrationCommand.h"

#include "platform/encoding/DecodingError.h"
#include "platform/encoding/JsonFields.h"
#include "platform/encoding/JsonWriter.h"

namespace vantoro {

std::string CalibrationCommand::toLine() const {
    platform::JsonFields::Json out;
    if (const auto* calibrate = std::get_if<Calibrate>(&value)) {
        out["command"] = "calibrate";
        out["display"] = calibrate->display;
    } else {
        out["command"] = "exit";
    }
    return platform::JsonWriter::canonical(out) + "\n";
}

CalibrationCommand CalibrationCommand::fromLine(std::string_view line) {
    using namespace platform::JsonFields;
    const Json json = parse(line);
    object(json, "command line");
    const std::string command = string(required(json, "command"));
    if (command == "exit") return CalibrationCommand{Exit{}};
    if (command != "calibrate") throw platform::DecodingError("unknown command " + command);
    const uint64_t display = uint64(required(json, "display"));
    if (display == 0 || display > UINT32_MAX) throw platform::DecodingError("display out of range");
    return CalibrationCommand{Calibrate{static_cast<uint32_t>(display)}};
}

}  // namespace vantoro
