// vantoro-sim: shows the simulated Mac and scripts it, for people and for
// end-to-end tests. It works on the machine named by $VANTORO_SIM_STATE (else
// the default one in Application Support), the same one the application sees.
// Usage errors and refused values exit 2, other failures 1.

#include <charconv>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/encoding/JsonWriter.h"
#include "platform/encoding/JsonReader.h"
#include "platform/sim/Commands.h"
#include "platform/machine/SimError.h"
#include "platform/sim/SimulatedMac.h"
#include "platform/sim/Summary.h"

namespace {

using nlohmann::json;
using vantoro::sim::SimError;
using vantoro::sim::SimState;
using vantoro::sim::SimulatedMac;

constexpr const char* kUsage = R"(usage: vantoro-sim COMMAND [ARGUMENTS]

  show [--json]                     the machine as text, or its whole state as JSON
  hid-log [--clear]                 the events posted at the HID event tap, one JSON line
                                    each, oldest first; --clear empties the log afterwards
  reset                             back to the default Mac (also replaces an unreadable state)
  run FILE                          apply a JSON command or array of commands ("-" reads stdin)
  add-app BUNDLE_ID NAME [--path EXECUTABLE] [--policy regular|accessory|prohibited]
          [--frontmost] [--hidden]  prints the new pid
  close-app PID                     the app quits: its process and windows are gone
  end-process PID                   the same, said of the process
  rebirth PID                       the pid comes back as a new process; prints its birth
  add-window PID [--title TEXT] [--frame X,Y,W,H] [--space ID] [--layer N] [--role ROLE]
          [--subrole SUBROLE] [--minimized] [--fullscreen]   prints the window number
  close-window NUMBER
  move-window NUMBER X,Y,W,H
  drag-window NUMBER X,Y,W,H        the local user drags the window there (a counted input event)
  move-window-to-space NUMBER SPACE
  set-permission screen-recording|accessibility on|off
  switch-space DISPLAY SPACE        makes SPACE the display's current Space
  add-space DISPLAY [--fullscreen]  prints the new Space id
  add-display WxH [--scale 1|2] [--name TEXT] [--vendor N] [--product N] [--serial N]
                                    connects a display of W by H points; prints its id
  remove-display DISPLAY            disconnects a display
  configure-display DISPLAY [--mirror-of DISPLAY|0] [--origin X,Y] [--mode MODE_ID]
                                    one display configuration, as another app would make it
  add-fault OPERATION fail|return|mutate [JSON] [--skip K] [--count N]
                                    the next N calls of OPERATION (after K) fail, return JSON,
                                    or first apply JSON (an array of commands)
  post-input-event TYPE [--to PID] [--user-data N]
                                    delivers one input event of event type TYPE (1 left mouse
                                    down, 10 key down, ...) to PID, else to the frontmost app,
                                    with N in its user-data field; prints its sequence number
  lock-screen on|off                the login window covers every app while on
  add-audio-device UID [--name TEXT] [--muted] [--writes apply|refuse|ignore]
                                    an audio output device; prints its id
  set-mute DEVICE VALUE             sets the device's output mute, as its owner would
  set-default-output DEVICE [--system DEVICE]
                                    the default output (and default system output, else the same)
  copy TEXT                         another application copies TEXT to the pasteboard; prints
                                    the pasteboard's new change count

The machine is the state directory $VANTORO_SIM_STATE, else VantoroSimulatedMac in the
user's data directory. Results print on standard output, one per line.
)";

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Parsed {
    std::vector<std::string> positionals;
    std::map<std::string, std::string> options;  // a flag maps to ""

    bool has(const std::string& name) const { return options.count(name) != 0; }
};

template <typename Number>
Number number(const std::string& text, const char* what) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        throw UsageError(std::string(what) + " must be a number, not \"" + text + "\"");
    }
    return value;
}

json frame(const std::string& text) {
    std::vector<double> parts;
    std::istringstream fields(text);
    std::string field;
    while (std::getline(fields, field, ',')) parts.push_back(number<double>(field, "a frame value"));
    if (parts.size() != 4) throw UsageError("a frame is X,Y,W,H, not \"" + text + "\"");
    return json{{"x", parts[0]}, {"y", parts[1]}, {"width", parts[2]}, {"height", parts[3]}};
}

json jsonArgument(const std::string& text) {
    try {
        return vantoro::platform::JsonReader::parse(text);
    } catch (const json::exception& error) {
        throw UsageError(std::string("not valid JSON: ") + error.what());
    }
}

bool onOff(const std::string& text) {
    if (text == "on") return true;
    if (text == "off") return false;
    throw UsageError("expected on or off, not \"" + text + "\"");
}

std::string permissionName(const std::string& text) {
    if (text == "screen-recording") return "screenRecording";
    if (text == "accessibility") return "accessibility";
    throw UsageError("unknown permission \"" + text + "\" (screen-recording or accessibility)");
}

json addWindow(const Parsed& p) {
    json command{{"command", "addWindow"}, {"ownerPid", number<int32_t>(p.positionals[0], "PID")}};
    if (p.has("--title")) command["title"] = p.options.at("--title");
    if (p.has("--frame")) command["frame"] = frame(p.options.at("--frame"));
    if (p.has("--space")) command["spaces"] = json::array({number<uint64_t>(p.options.at("--space"), "--space")});
    if (p.has("--layer")) command["layer"] = number<int32_t>(p.options.at("--layer"), "--layer");
    if (p.has("--role")) command["role"] = p.options.at("--role");
    if (p.has("--subrole")) command["subrole"] = p.options.at("--subrole");
    if (p.has("--minimized")) command["minimized"] = true;
    if (p.has("--fullscreen")) command["fullscreen"] = true;
    return command;
}

json addApp(const Parsed& p) {
    json command{{"command", "addApp"}, {"bundleIdentifier", p.positionals[0]}, {"name", p.positionals[1]}};
    if (p.has("--path")) command["executablePath"] = p.options.at("--path");
    if (p.has("--policy")) command["activationPolicy"] = p.options.at("--policy");
    if (p.has("--frontmost")) command["frontmost"] = true;
    if (p.has("--hidden")) command["hidden"] = true;
    return command;
}

json addFault(const Parsed& p) {
    json command{{"command", "addFault"}, {"operation", p.positionals[0]}, {"effect", p.positionals[1]}};
    if (p.positionals.size() == 3) command["value"] = jsonArgument(p.positionals[2]);
    if (p.has("--skip")) command["skip"] = number<uint32_t>(p.options.at("--skip"), "--skip");
    if (p.has("--count")) command["count"] = number<uint32_t>(p.options.at("--count"), "--count");
    return command;
}

json addDisplay(const Parsed& p) {
    const auto& size = p.positionals[0];
    const auto x = size.find('x');
    if (x == std::string::npos) throw UsageError("a display size is WxH, not \"" + size + "\"");
    const auto width = number<int64_t>(size.substr(0, x), "a display width");
    const auto height = number<int64_t>(size.substr(x + 1), "a display height");
    const auto scale = p.has("--scale") ? number<int64_t>(p.options.at("--scale"), "--scale") : 1;
    if (scale != 1 && scale != 2) throw UsageError("--scale is 1 or 2");
    json command{{"command", "addDisplay"},
                 {"mode", {{"pointWidth", width}, {"pointHeight", height}, {"pixelWidth", width * scale},
                           {"pixelHeight", height * scale}, {"modeID", 1}}}};
    if (p.has("--name")) command["name"] = p.options.at("--name");
    if (p.has("--vendor")) command["vendorID"] = number<uint32_t>(p.options.at("--vendor"), "--vendor");
    if (p.has("--product")) command["productID"] = number<uint32_t>(p.options.at("--product"), "--product");
    if (p.has("--serial")) command["serial"] = number<uint32_t>(p.options.at("--serial"), "--serial");
    return command;
}

json configureDisplay(const Parsed& p) {
    json command{{"command", "configureDisplay"}, {"display", number<uint32_t>(p.positionals[0], "DISPLAY")}};
    if (p.has("--mirror-of")) command["mirrorOf"] = number<uint32_t>(p.options.at("--mirror-of"), "--mirror-of");
    if (p.has("--mode")) command["modeID"] = number<int32_t>(p.options.at("--mode"), "--mode");
    if (p.has("--origin")) {
        const auto& text = p.options.at("--origin");
        const auto comma = text.find(',');
        if (comma == std::string::npos) throw UsageError("an origin is X,Y, not \"" + text + "\"");
        command["origin"] = {{"x", number<int32_t>(text.substr(0, comma), "an origin value")},
                             {"y", number<int32_t>(text.substr(comma + 1), "an origin value")}};
    }
    return command;
}

json addAudioDevice(const Parsed& p) {
    json command{{"command", "addAudioDevice"}, {"uid", p.positionals[0]}};
    if (p.has("--name")) command["name"] = p.options.at("--name");
    if (p.has("--muted")) command["mute"] = 1;
    if (p.has("--writes")) command["muteWrites"] = p.options.at("--writes");
    return command;
}

json script(const Parsed& p) {
    const auto& path = p.positionals[0];
    std::string text;
    if (path == "-") {
        text.assign(std::istreambuf_iterator<char>(std::cin), {});
    } else {
        std::ifstream in(path);
        if (!in) throw UsageError("cannot read " + path);
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    return jsonArgument(text);
}

json pidCommand(const char* name, const Parsed& p) {
    return json{{"command", name}, {"pid", number<int32_t>(p.positionals[0], "PID")}};
}

// A subcommand that changes the machine: its positional count, its options
// (true when the option takes a value) and how it becomes a script.
struct Subcommand {
    size_t minimum;
    size_t maximum;
    std::map<std::string, bool> options;
    std::function<json(const Parsed&)> build;
};

const std::map<std::string, Subcommand>& subcommands() {
    static const std::map<std::string, Subcommand> table = {
        {"run", {1, 1, {}, script}},
        {"add-app", {2, 2, {{"--path", true}, {"--policy", true}, {"--frontmost", false}, {"--hidden", false}}, addApp}},
        {"close-app", {1, 1, {}, [](const Parsed& p) { return pidCommand("endProcess", p); }}},
        {"end-process", {1, 1, {}, [](const Parsed& p) { return pidCommand("endProcess", p); }}},
        {"rebirth", {1, 1, {}, [](const Parsed& p) { return pidCommand("rebirthProcess", p); }}},
        {"add-window",
         {1, 1,
          {{"--title", true}, {"--frame", true}, {"--space", true}, {"--layer", true}, {"--role", true},
           {"--subrole", true}, {"--minimized", false}, {"--fullscreen", false}},
          addWindow}},
        {"close-window", {1, 1, {}, [](const Parsed& p) {
                              return json{{"command", "closeWindow"},
                                          {"window", number<uint32_t>(p.positionals[0], "NUMBER")}};
                          }}},
        {"move-window", {2, 2, {}, [](const Parsed& p) {
                             return json{{"command", "moveWindow"},
                                         {"window", number<uint32_t>(p.positionals[0], "NUMBER")},
                                         {"frame", frame(p.positionals[1])}};
                         }}},
        {"drag-window", {2, 2, {}, [](const Parsed& p) {
                             return json{{"command", "userDragWindow"},
                                         {"window", number<uint32_t>(p.positionals[0], "NUMBER")},
                                         {"frame", frame(p.positionals[1])}};
                         }}},
        {"move-window-to-space", {2, 2, {}, [](const Parsed& p) {
                                      return json{{"command", "moveWindowToSpace"},
                                                  {"window", number<uint32_t>(p.positionals[0], "NUMBER")},
                                                  {"space", number<uint64_t>(p.positionals[1], "SPACE")}};
                                  }}},
        {"set-permission", {2, 2, {}, [](const Parsed& p) {
                                return json{{"command", "setPermission"},
                                            {"permission", permissionName(p.positionals[0])},
                                            {"granted", onOff(p.positionals[1])}};
                            }}},
        {"switch-space", {2, 2, {}, [](const Parsed& p) {
                              return json{{"command", "setCurrentSpace"},
                                          {"display", number<uint32_t>(p.positionals[0], "DISPLAY")},
                                          {"space", number<uint64_t>(p.positionals[1], "SPACE")}};
                          }}},
        {"add-space", {1, 1, {{"--fullscreen", false}}, [](const Parsed& p) {
                           return json{{"command", "addSpace"},
                                       {"display", number<uint32_t>(p.positionals[0], "DISPLAY")},
                                       {"type", p.has("--fullscreen") ? "fullscreen" : "ordinary"}};
                       }}},
        {"add-display",
         {1, 1, {{"--scale", true}, {"--name", true}, {"--vendor", true}, {"--product", true}, {"--serial", true}},
          addDisplay}},
        {"remove-display", {1, 1, {}, [](const Parsed& p) {
                                return json{{"command", "removeDisplay"},
                                            {"display", number<uint32_t>(p.positionals[0], "DISPLAY")}};
                            }}},
        {"configure-display", {1, 1, {{"--mirror-of", true}, {"--origin", true}, {"--mode", true}}, configureDisplay}},
        {"add-fault", {2, 3, {{"--skip", true}, {"--count", true}}, addFault}},
        {"post-input-event", {1, 1, {{"--to", true}, {"--user-data", true}}, [](const Parsed& p) {
                                  json command{{"command", "postInputEvent"},
                                               {"type", number<int32_t>(p.positionals[0], "TYPE")}};
                                  if (p.has("--to")) command["pid"] = number<int32_t>(p.options.at("--to"), "--to");
                                  if (p.has("--user-data")) {
                                      command["userData"] = number<int64_t>(p.options.at("--user-data"), "--user-data");
                                  }
                                  return command;
                              }}},
        {"lock-screen", {1, 1, {}, [](const Parsed& p) {
                             return json{{"command", "setScreenLocked"}, {"locked", onOff(p.positionals[0])}};
                         }}},
        {"add-audio-device", {1, 1, {{"--name", true}, {"--muted", false}, {"--writes", true}}, addAudioDevice}},
        {"set-mute", {2, 2, {}, [](const Parsed& p) {
                          return json{{"command", "setAudioDevice"},
                                      {"device", number<uint32_t>(p.positionals[0], "DEVICE")},
                                      {"mute", number<uint32_t>(p.positionals[1], "VALUE")}};
                      }}},
        {"copy", {1, 1, {}, [](const Parsed& p) {
                      return json{{"command", "copyToPasteboard"}, {"text", p.positionals[0]}};
                  }}},
        {"set-default-output", {1, 1, {{"--system", true}}, [](const Parsed& p) {
                                    json command{{"command", "setDefaultAudioOutput"},
                                                 {"output", number<uint32_t>(p.positionals[0], "DEVICE")}};
                                    if (p.has("--system")) {
                                        command["systemOutput"] = number<uint32_t>(p.options.at("--system"), "--system");
                                    }
                                    return command;
                                }}},
    };
    return table;
}

Parsed parse(const std::string& name, const std::vector<std::string>& arguments, size_t minimum, size_t maximum,
             const std::map<std::string, bool>& options) {
    Parsed parsed;
    for (size_t index = 0; index < arguments.size(); ++index) {
        const auto& argument = arguments[index];
        const auto option = options.find(argument);
        if (option == options.end() && argument.rfind("--", 0) == 0) throw UsageError(name + ": unknown option " + argument);
        if (option == options.end()) {
            parsed.positionals.push_back(argument);
        } else if (!option->second) {
            parsed.options[argument] = "";
        } else if (index + 1 < arguments.size()) {
            parsed.options[argument] = arguments[++index];
        } else {
            throw UsageError(name + ": " + argument + " needs a value");
        }
    }
    if (parsed.positionals.size() < minimum || parsed.positionals.size() > maximum) {
        throw UsageError(name + ": wrong number of arguments");
    }
    return parsed;
}

int show(const SimulatedMac& mac, const std::vector<std::string>& arguments) {
    const Parsed parsed = parse("show", arguments, 0, 0, {{"--json", false}});
    const SimState state = mac.read();
    if (parsed.has("--json")) {
        std::cout << vantoro::platform::JsonWriter::write(json(state)) << "\n";
    } else {
        std::cout << "State: " << mac.directory().string() << "\n" << vantoro::sim::summary(state);
    }
    return 0;
}

int hidLog(const SimulatedMac& mac, const std::vector<std::string>& arguments) {
    const Parsed parsed = parse("hid-log", arguments, 0, 0, {{"--clear", false}});
    for (const auto& event : mac.read().hid.log) std::cout << json(event).dump() << "\n";
    if (parsed.has("--clear")) mac.transact([](SimState& state) { state.hid.log.clear(); });
    return 0;
}

int change(const SimulatedMac& mac, const std::string& name, const std::vector<std::string>& arguments) {
    const auto found = subcommands().find(name);
    if (found == subcommands().end()) throw UsageError("unknown command \"" + name + "\"");
    const Subcommand& subcommand = found->second;
    const json commands = subcommand.build(parse(name, arguments, subcommand.minimum, subcommand.maximum, subcommand.options));
    const json results = mac.transact([&](SimState& state) { return vantoro::sim::Commands::runScript(state, commands); });
    for (const auto& result : results) {
        if (!result.is_null()) std::cout << result.dump() << "\n";
    }
    return 0;
}

int runTool(const std::vector<std::string>& arguments) {
    if (arguments.empty()) throw UsageError("no command given");
    const std::string name = arguments[0];
    if (name == "help" || name == "--help") {
        std::cout << kUsage;
        return 0;
    }
    const std::vector<std::string> rest(arguments.begin() + 1, arguments.end());
    const SimulatedMac mac = SimulatedMac::open();
    if (name == "show") return show(mac, rest);
    if (name == "hid-log") return hidLog(mac, rest);
    if (name == "reset") {
        parse(name, rest, 0, 0, {});
        mac.reset();
        return 0;
    }
    return change(mac, name, rest);
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return runTool(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const UsageError& error) {
        std::cerr << "vantoro-sim: " << error.what() << "\nRun \"vantoro-sim help\" for usage.\n";
        return 2;
    } catch (const SimError& error) {
        std::cerr << "vantoro-sim: " << error.what() << "\n";
        return error.which() == SimError::Case::invalid ? 2 : 1;
    } catch (const std::exception& error) {
        std::cerr << "vantoro-sim: " << error.what() << "\n";
        return 1;
    }
}
