#pragma once

#include <cstdint>
#include <string>

#include "native/SpacesRuntime/capcut/CapCutRefreshIdentity.h"
#include "native/SpacesRuntime/capcut/DiagnosticRect.h"
#include "platform/encoding/JsonFields.h"
#include "platform/encoding/JsonRecord.h"

namespace vantoro {

// "binding.json" of a refresh directory, written once when the refresh
// starts: which application process ran it, in which capture generation, and
// CapCut's window with its state when the refresh was planned.
struct CapCutRefreshBinding {
    int64_t format = 1;
    int64_t minimumReader = 0;
    std::string id;
    int32_t pid = 0;
    uint64_t birth = 0;
    int64_t generation = 0;
    CapCutRefreshIdentity target;
    bool originalFullscreen = false;
    DiagnosticRect frame;

    bool operator==(const CapCutRefreshBinding&) const = default;

    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        visit("format", self.format);
        visit("minimumReader", self.minimumReader);
        visit("id", self.id);
        visit("pid", self.pid);
        visit("birth", self.birth);
        visit("generation", self.generation);
        visit("target", self.target);
        visit("originalFullscreen", self.originalFullscreen);
        visit("frame", self.frame);
    }

    platform::JsonFields::OrderedJson toJson() const;
    static CapCutRefreshBinding fromJson(const platform::JsonFields::Json& json);
};

}  // namespace vantoro
