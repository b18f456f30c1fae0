#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "native/App/diagnostics/DiagnosticRecord.h"
#include "platform/encoding/JsonRecord.h"

namespace vantoro {

// The body the ring's local export produces: its records oldest first, the
// capture generation they belong to and the ring's lifecycle.
struct DiagnosticExport {
    // The ring's lifecycle at export.
    enum Lifecycle : int64_t { idle = 0, begun = 1, sampling = 2 };

    int64_t format = 1;
    std::optional<int64_t> generation;
    int64_t lifecycle = idle;
    std::vector<DiagnosticRecord> records;

    bool operator==(const DiagnosticExport&) const = default;

    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        visit("format", self.format);
        visit("generation", self.generation);
        visit("lifecycle", self.lifecycle);
        visit("records", self.records);
    }

    platform::JsonFields::OrderedJson toJson() const { return platform::JsonRecord::write(*this); }
    static DiagnosticExport fromJson(const platform::JsonFields::Json& json) {
        return platform::JsonRecord::read<DiagnosticExport>(json);
    }
};

}  // namespace vantoro
