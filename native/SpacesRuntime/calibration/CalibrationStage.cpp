#include "native/SpacesRuntime/calibration/CalibrationStage.h"

#include <array>
#include <utility>

#include "platform/encoding/DecodingError.h"
#include "platform/encoding/JsonFields.h"
#include "platform/encoding/JsonWriter.h"

namespace vantoro {
namespace {

using Json = platform::JsonFields::Json;

constexpr std::array<std::pair<CalibrationStage::SampleKind, const char*>, 3> kSampleNames{{
    {CalibrationStage::SampleKind::normalBefore, "normalBefore"},
    {CalibrationStage::SampleKind::sticky, "sticky"},
    {CalibrationStage::SampleKind::normalAfter, "normalAfter"},
}};

const char* sampleName(CalibrationStage::SampleKind kind) {
    for (const auto& [known, name] : kSampleNames) {
        if (known == kind) return name;
    }
    return "";
}

struct Namer {
    std::string operator()(const CalibrationStage::Ready&) const { return "ready"; }
    std::string operator()(const CalibrationStage::Opened&) const { return "opened"; }
    std::string operator()(const CalibrationStage::Sampled& sampled) const { return sampleName(sampled.kind); }
    std::string operator()(const CalibrationStage::Closed&) const { return "closed"; }
};

// The fields of each stage besides its name.
struct Writer {
    Json& out;
    void operator()(const CalibrationStage::Ready& ready) const {
        out["pid"] = ready.pid;
        out["birth"] = ready.birth;
    }
    void operator()(const CalibrationStage::Opened& opened) const { out["window"] = Json(opened.window.toJson()); }
    void operator()(const CalibrationStage::Sampled& sampled) const { out["sample"] = Json(sampled.sample.toJson()); }
    void operator()(const CalibrationStage::Closed&) const {}
};

}  // namespace

std::string CalibrationStage::name() const { return std::visit(Namer{}, value); }

std::string CalibrationStage::toLine() const {
    Json out;
    out["stage"] = name();
    std::visit(Writer{out}, value);
    return platform::JsonWriter::canonical(out) + "\n";
}

CalibrationStage CalibrationStage::fromLine(std::string_view line) {
    using namespace platform::JsonFields;
    const Json json = parse(line);
    object(json, "stage line");
    const std::string stage = string(required(json, "stage"));
    if (stage == "ready") {
        const int64_t pid = int64(required(json, "pid"));
        if (pid <= 0 || pid > INT32_MAX) throw platform::DecodingError("pid out of range");
        return CalibrationStage{Ready{static_cast<int32_t>(pid), uint64(required(json, "birth"))}};
    }
    if (stage == "opened") return CalibrationStage{Opened{Window::fromJson(required(json, "window"))}};
    if (stage == "closed") return CalibrationStage{Closed{}};
    for (const auto& [kind, name] : kSampleNames) {
        if (stage == name) return CalibrationStage{Sampled{kind, OwnedStickyFixtureSample::fromJson(required(json, "sample"))}};
    }
    throw platform::DecodingError("unknown stage " + stage);
}

}  // namespace vantoro
