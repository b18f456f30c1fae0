#include "platform/sim/Commands.h"

#include <functional>
#include <map>
#include <set>
#include <string>

#include "platform/tasks/Clock.h"
#include "platform/sim/DefaultMac.h"
#include "platform/machine/SimError.h"

namespace vantoro::sim::Commands {
namespace {

using nlohmann::json;

struct Command {
    std::set<std::string> arguments;
    std::function<json(SimState&, const json&)> run;
};

// The argument names of a record's JSON, less the fields the machine assigns.
template <typename Record>
std::set<std::string> fieldsOf(std::initializer_list<const char*> assigned) {
    std::set<std::string> names;
    const json fields = Record{};
    for (const auto& item : fields.items()) names.insert(item.key());
    for (const char* name : assigned) names.erase(name);
    return names;
}

platform::Rect frameFrom(const json& frame) {
    if (!frame.is_object() || frame.size() != 4) {
        throw SimError(SimError::Case::invalid, "a frame is {\"x\", \"y\", \"width\", \"height\"}");
    }
    return platform::Rect{frame.at("x").get<double>(), frame.at("y").get<double>(), frame.at("width").get<double>(),
                          frame.at("height").get<double>()};
}

platform::DisplayChange displayChange(const SimState& state, const json& command) {
    platform::DisplayChange change;
    change.display = command.at("display").get<uint32_t>();
    if (command.contains("mirrorOf")) change.mirrorOf = command["mirrorOf"].get<uint32_t>();
    if (command.contains("origin")) {
        const json& origin = command["origin"];
        if (!origin.is_object() || origin.size() != 2) {
            throw SimError(SimError::Case::invalid, "an origin is {\"x\", \"y\"}");
        }
        change.origin = std::pair(origin.at("x").get<int32_t>(), origin.at("y").get<int32_t>());
    }
    if (command.contains("modeID")) {
        const Display* display = state.display(change.display);
        const platform::DisplayMode* mode = display ? display->modeWithID(command["modeID"].get<int32_t>()) : nullptr;
        if (!mode) {
            throw SimError(SimError::Case::notFound,
                           "no mode " + command["modeID"].dump() + " on display " + std::to_string(change.display));
        }
        change.mode = *mode;
    }
    return change;
}

void setPermission(SimState& state, const std::string& name, bool granted) {
    if (name == "screenRecording") {
        state.permissions.screenRecording = granted;
    } else if (name == "accessibility") {
        state.permissions.accessibility = granted;
    } else {
        throw SimError(SimError::Case::invalid, "unknown permission \"" + name + "\"");
    }
}

// Changes the fields given of one audio device; the others stay.
void setAudioDevice(SimState& state, const json& command) {
    const auto id = command.at("device").get<uint32_t>();
    AudioDevice* device = state.audio.device(id);
    if (!device) throw SimError(SimError::Case::notFound, "no audio device " + std::to_string(id));
    json fields = *device;
    for (const auto& item : command.items()) {
        if (item.key() != "command" && item.key() != "device") fields[item.key()] = item.value();
    }
    AudioDevice changed = fields.get<AudioDevice>();
    if (changed.uid.empty()) throw SimError(SimError::Case::invalid, "an audio device needs a uid");
    *device = std::move(changed);
}

const std::map<std::string, Command>& commands() {
    static const std::map<std::string, Command> table = {
        {"addApp", {fieldsOf<RunningApp>({"pid", "birth"}),
                    [](SimState& s, const json& c) -> json { return s.addApp(c.get<RunningApp>()); }}},
        {"addWindow", {fieldsOf<Window>({"number", "ownerBirth", "onScreen"}),
                       [](SimState& s, const json& c) -> json {
                           if (!c.contains("ownerPid")) throw SimError(SimError::Case::invalid, "addWindow needs \"ownerPid\"");
                           return s.addWindow(c.get<Window>());
                       }}},
        {"closeWindow", {{"window"}, [](SimState& s, const json& c) -> json {
                             s.closeWindow(c.at("window").get<uint32_t>());
                             return nullptr;
                         }}},
        {"moveWindow", {{"window", "frame"}, [](SimState& s, const json& c) -> json {
                            s.moveWindow(c.at("window").get<uint32_t>(), frameFrom(c.at("frame")));
                            return nullptr;
                        }}},
        {"growWindow", {{"window", "width", "height"}, [](SimState& s, const json& c) -> json {
                            s.growWindow(c.at("window").get<uint32_t>(), c.at("width").get<double>(), c.at("height").get<double>());
                            return nullptr;
                        }}},
        {"moveWindowToSpace", {{"window", "space"}, [](SimState& s, const json& c) -> json {
                                   s.moveWindowToSpace(c.at("window").get<uint32_t>(), c.at("space").get<uint64_t>());
                                   return nullptr;
                               }}},
        {"endProcess", {{"pid"}, [](SimState& s, const json& c) -> json {
                            s.endProcess(c.at("pid").get<int32_t>());
                            return nullptr;
                        }}},
        {"rebirthProcess",
         {{"pid"}, [](SimState& s, const json& c) -> json { return s.rebirthProcess(c.at("pid").get<int32_t>()); }}},
        {"setPermission", {{"permission", "granted"}, [](SimState& s, const json& c) -> json {
                               setPermission(s, c.at("permission").get<std::string>(), c.at("granted").get<bool>());
                               return nullptr;
                           }}},
        {"setCurrentSpace", {{"display", "space"}, [](SimState& s, const json& c) -> json {
                                 s.setCurrentSpace(c.at("display").get<uint32_t>(), c.at("space").get<uint64_t>());
                                 return nullptr;
                             }}},
        {"addSpace", {{"display", "type"}, [](SimState& s, const json& c) -> json {
                          return s.addSpace(c.at("display").get<uint32_t>(), c.value("type", SpaceType::ordinary));
                      }}},
        {"addDisplay",
         {fieldsOf<Display>({"id", "bounds", "isMain", "mirrorOf", "virtualDisplay", "spaces", "currentSpace"}),
          [](SimState& s, const json& c) -> json { return s.addDisplay(c.get<Display>()); }}},
        {"removeDisplay", {{"display"}, [](SimState& s, const json& c) -> json {
                               s.removeDisplay(c.at("display").get<uint32_t>());
                               return nullptr;
                           }}},
        {"configureDisplay", {{"display", "mirrorOf", "origin", "modeID"}, [](SimState& s, const json& c) -> json {
                                  s.configureDisplays({displayChange(s, c)});
                                  return nullptr;
                              }}},
        {"addFault", {fieldsOf<FaultRule>({}), [](SimState& s, const json& c) -> json {
                          s.addFault(c.get<FaultRule>());
                          return nullptr;
                      }}},
        {"setSpaceCompatID", {{"space", "compatID"}, [](SimState& s, const json& c) -> json {
                                  s.setSpaceCompatID(c.at("space").get<uint64_t>(), c.at("compatID").get<int32_t>());
                                  return nullptr;
                              }}},
        {"setAccessibility", {fieldsOf<AppAccessibility>({}), [](SimState& s, const json& c) -> json {
                                  if (!c.contains("pid")) throw SimError(SimError::Case::invalid, "setAccessibility needs \"pid\"");
                                  s.setAccessibility(c.get<AppAccessibility>());
                                  return nullptr;
                              }}},
        {"setPrivateFunctions", {fieldsOf<PrivateFunctions>({}), [](SimState& s, const json& c) -> json {
                                     // Fields not given stay; a null "bridgedMoveClass" removes the class,
                                     // another null field takes its default.
                                     json fields = s.privateFunctions;
                                     for (const auto& item : c.items()) {
                                         if (item.key() == "command") continue;
                                         if (item.value().is_null() && item.key() != "bridgedMoveClass") {
                                             fields.erase(item.key());
                                         } else {
                                             fields[item.key()] = item.value();
                                         }
                                     }
                                     s.privateFunctions = fields.get<PrivateFunctions>();
                                     return nullptr;
                                 }}},
        {"missionControl", {{"shown", "revealAfterReads", "ignoresOpen", "volatileNodes", "pressLandsOn", "switchAfterReads",
                             "addCreatesNothing"},
                            [](SimState& s, const json& c) -> json {
                                // Fields not given stay; a null "pressLandsOn" clears it.
                                json fields = s.missionControl;
                                for (const auto& item : c.items()) {
                                    if (item.key() != "command") fields[item.key()] = item.value();
                                }
                                s.missionControl = fields.get<MissionControl>();
                                return nullptr;
                            }}},
        {"setLatency", {{"operation", "seconds"}, [](SimState& s, const json& c) -> json {
                            const auto seconds = c.at("seconds").get<double>();
                            if (!(seconds >= 0)) throw SimError(SimError::Case::invalid, "a latency is 0 seconds or more");
                            s.latency[c.at("operation").get<std::string>()] = seconds;
                            return nullptr;
                        }}},
        {"postInputEvent", {{"type", "pid", "userData", "keyCode", "modifierFlags"}, [](SimState& s, const json& c) -> json {
                                const int32_t type = c.at("type").get<int32_t>();
                                const int64_t userData = c.value("userData", int64_t{0});
                                const uint16_t keyCode = c.value("keyCode", uint16_t{0});
                                const uint64_t flags = c.value("modifierFlags", uint64_t{0});
                                if (c.contains("pid")) {
                                    return s.postInputEvent(type, c["pid"].get<int32_t>(), userData, keyCode, flags);
                                }
                                // Without a pid the event goes where input goes: the frontmost app.
                                const int32_t front = s.frontmostPid();
                                if (front == 0) throw SimError(SimError::Case::notFound, "no frontmost app to take the event");
                                return s.postInputEvent(type, front, userData, keyCode, flags);
                            }}},
        {"setScreenLocked", {{"locked"}, [](SimState& s, const json& c) -> json {
                                 s.screenLocked = c.at("locked").get<bool>();
                                 return nullptr;
                             }}},
        {"reset", {{}, [](SimState& s, const json&) -> json {
                       s = defaultMac();
                       return nullptr;
                   }}},
        {"addAudioDevice", {fieldsOf<AudioDevice>({"id"}),
                            [](SimState& s, const json& c) -> json { return s.audio.add(c.get<AudioDevice>()); }}},
        {"setAudioDevice", {{"device", "uid", "name", "mute", "muteSettable", "muteWrites"},
                            [](SimState& s, const json& c) -> json {
                                setAudioDevice(s, c);
                                return nullptr;
                            }}},
        {"removeAudioDevice", {{"device"}, [](SimState& s, const json& c) -> json {
                                   s.audio.remove(c.at("device").get<uint32_t>());
                                   return nullptr;
                               }}},
        {"setDefaultAudioOutput", {{"output", "systemOutput"}, [](SimState& s, const json& c) -> json {
                                       const auto output = c.at("output").get<uint32_t>();
                                       s.audio.setDefaults(output, c.value("systemOutput", output));
                                       return nullptr;
                                   }}},
        {"userDragWindow", {{"window", "frame"}, [](SimState& s, const json& c) -> json {
                                s.userDragWindow(c.at("window").get<uint32_t>(), frameFrom(c.at("frame")));
                                return nullptr;
                            }}},
        {"clearHidLog", {{}, [](SimState& s, const json&) -> json {
                             s.hid.log.clear();
                             return nullptr;
                         }}},
        {"setVoiceOver", {{"on"}, [](SimState& s, const json& c) -> json {
                              s.voiceOver = c.at("on").get<bool>();
                              return nullptr;
                          }}},
        // Brings a running app in front of all others, as the user clicking it would.
        {"activateApp", {{"pid"}, [](SimState& s, const json& c) -> json {
                             s.activateApp(c.at("pid").get<int32_t>());
                             return nullptr;
                         }}},
        // The user hides an app (Command-H) or shows it again.
        {"setHidden", {{"pid", "hidden"}, [](SimState& s, const json& c) -> json {
                           s.setHidden(c.at("pid").get<int32_t>(), c.at("hidden").get<bool>());
                           return nullptr;
                       }}},
        // The user minimizes a window into the Dock or brings it back.
        {"setMinimized", {{"window", "minimized"}, [](SimState& s, const json& c) -> json {
                              s.setMinimized(c.at("window").get<uint32_t>(), c.at("minimized").get<bool>());
                              return nullptr;
                          }}},
        // An app orders its window out (or in again) without closing it.
        {"setOrderedOut", {{"window", "orderedOut"}, [](SimState& s, const json& c) -> json {
                               s.setOrderedOut(c.at("window").get<uint32_t>(), c.at("orderedOut").get<bool>());
                               return nullptr;
                           }}},
        {"setCaptureScene", {fieldsOf<CaptureScene>({}), [](SimState& s, const json& c) -> json {
                                 s.capture = c.get<CaptureScene>();
                                 return nullptr;
                             }}},
        {"setFullScreen", {{"window", "on"}, [](SimState& s, const json& c) -> json {
                               s.requestNativeFullScreen(c.at("window").get<uint32_t>(), c.at("on").get<bool>(),
                                                         platform::Clock::current().wallMilliseconds());
                               return nullptr;
                           }}},
        // Another application copies: plain "text", or "items" (each a list of
        // {"type", "data"} with base64 data, null for a type it cannot provide).
        {"copyToPasteboard", {{"text", "items"}, [](SimState& s, const json& c) -> json {
                                  if (c.contains("text") == c.contains("items")) {
                                      throw SimError(SimError::Case::invalid, "copyToPasteboard takes \"text\" or \"items\"");
                                  }
                                  if (c.contains("text")) {
                                      s.pasteboard.copy({MachinePasteboard::plainText(c["text"].get<std::string>())});
                                  } else {
                                      s.pasteboard.copy(c["items"].get<std::vector<MachinePasteboard::Item>>());
                                  }
                                  return s.pasteboard.changeCount;
                              }}},
        {"setFullScreenSpill", {fieldsOf<FullScreenSpill>({}), [](SimState& s, const json& c) -> json {
                                    if (!c.contains("pid")) {
                                        throw SimError(SimError::Case::invalid, "setFullScreenSpill needs \"pid\"");
                                    }
                                    s.setFullScreenSpill(c.get<FullScreenSpill>());
                                    return nullptr;
                                }}},
        // What the application's Bonjour browse meets from now on, as the
        // owner's Local Network answer or the network makes it.
        {"setLocalNetworkBrowse", {fieldsOf<LocalNetworkBrowse>({}), [](SimState& s, const json& c) -> json {
                                       s.localNetwork = c.get<LocalNetworkBrowse>();
                                       return nullptr;
                                   }}},
    };
    return table;
}

}  // namespace

json run(SimState& state, const json& command) {
    if (!command.is_object() || !command.contains("command") || !command["command"].is_string()) {
        throw SimError(SimError::Case::invalid, "a command is an object with a \"command\" name");
    }
    const auto name = command["command"].get<std::string>();
    const auto found = commands().find(name);
    if (found == commands().end()) throw SimError(SimError::Case::invalid, "unknown command \"" + name + "\"");
    for (const auto& item : command.items()) {
        if (item.key() != "command" && !found->second.arguments.count(item.key())) {
            throw SimError(SimError::Case::invalid, name + ": unknown argument \"" + item.key() + "\"");
        }
    }
    try {
        return found->second.run(state, command);
    } catch (const json::exception& error) {
        throw SimError(SimError::Case::invalid, name + ": " + error.what());
    }
}

json runScript(SimState& state, const json& script) {
    json results = json::array();
    if (!script.is_array()) {
        results.push_back(run(state, script));
        return results;
    }
    for (const auto& command : script) results.push_back(run(state, command));
    return results;
}

}  // namespace vantoro::sim::Commands
