#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "native/App/desktopfit/NativeDesktopFitGroup.h"
#include "native/App/desktopfit/NativeDesktopFitWindowFrame.h"
#include "native/SpacesRuntime/model/Snapshot.h"
#include "native/SpacesRuntime/model/Window.h"
#include "platform/encoding/JsonRecord.h"

namespace vantoro::NativeDesktopFitCheckpoint {

// The fit plan a preview saves as "preview.json": how the controlled windows
// lie on the main display's Desktops, how many places those offer and how
// many new Desktops two windows per Desktop would need. A qualified run
// admits these exact bytes by their SHA-256 and never re-encodes them.
struct Plan {
    int64_t format = 1;
    std::string sourceSHA256;
    std::string osBuild;
    uint32_t display = 0;
    uint64_t currentSpace = 0;
    Snapshot snapshot;
    std::vector<Window> controlled;
    std::vector<Window> nonControlled;
    std::vector<Group> groups;
    std::vector<Window> overflow;
    int64_t excludedWindows = 0;
    bool requiresCreate = false;
    int64_t existingCapacity = 0;
    int64_t availableSpareSlots = 0;
    int64_t capacityDeficit = 0;
    int64_t plannedCreateCount = 0;
    std::vector<WindowFrame> originalFrames;

    bool operator==(const Plan&) const = default;

    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        visit("format", self.format);
        visit("sourceSHA256", self.sourceSHA256);
        visit("osBuild", self.osBuild);
        visit("display", self.display);
        visit("currentSpace", self.currentSpace);
        visit("snapshot", self.snapshot);
        visit("controlled", self.controlled);
        visit("nonControlled", self.nonControlled);
        visit("groups", self.groups);
        visit("overflow", self.overflow);
        visit("excludedWindows", self.excludedWindows);
        visit("requiresCreate", self.requiresCreate);
        visit("existingCapacity", self.existingCapacity);
        visit("availableSpareSlots", self.availableSpareSlots);
        visit("capacityDeficit", self.capacityDeficit);
        visit("plannedCreateCount", self.plannedCreateCount);
        visit("originalFrames", self.originalFrames);
    }

    // The record's compact JSON in field order: the bytes of "preview.json".
    std::string encoded() const;
    // A plan from those bytes; the parser's and the strict reader's errors pass through.
    static Plan decoded(std::string_view bytes);
};

// Window order of the plan: by window number, then by owner pid; the
// process epoch takes no part, and equal keys keep their order.
void sortWindows(std::vector<Window>& windows);

}  // namespace vantoro::NativeDesktopFitCheckpoint
