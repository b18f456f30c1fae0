#include "native/App/diagnostics/CompositionSnapshot.h"

#include "native/App/diagnostics/CompositionRect.h"

namespace vantoro::NativeFullscreenCompositionProbe {

namespace F = platform::JsonFields;

std::string Snapshot::encoded() const {
    F::Json displayList = F::Json::array();
    for (const auto& display : displays) displayList.push_back(display.toJson());
    F::Json rows = F::Json::array();
    for (const auto& row : samePIDWindows) rows.push_back(row.toJson());
    const F::Json json{{"frame", censusRect(frame)},
                       {"viewport", censusRect(viewport)},
                       {"displays", std::move(displayList)},
                       {"samePIDWindows", std::move(rows)}};
    return json.dump();
}

Snapshot Snapshot::fromJson(const F::Json& json) {
    F::object(json, "snapshot");
    Snapshot snapshot{Rect::fromJson(F::required(json, "frame")), Rect::fromJson(F::required(json, "viewport"))};
    for (const auto& display : F::array(F::required(json, "displays"), "displays")) {
        snapshot.displays.push_back(Display::fromJson(display));
    }
    for (const auto& row : F::array(F::required(json, "samePIDWindows"), "samePIDWindows")) {
        snapshot.samePIDWindows.push_back(Row::fromJson(row));
    }
    return snapshot;
}

}  // namespace vantoro::NativeFullscreenCompositionProbe
