#include "native/App/capture/start/CaptureCanvasRequest.h"

#include <algorithm>

namespace vantoro {
namespace {

int64_t integer(const nlohmann::json& request, const char* key, int64_t fallback) {
    const auto found = request.find(key);
    if (found == request.end() || !found->is_number_integer()) return fallback;
    return found->get<int64_t>();
}

}  // namespace

CaptureCanvasRequest CaptureCanvasRequest::from(const nlohmann::json& request) {
    const nlohmann::json& fields = request.is_object() ? request : nlohmann::json::object();
    CaptureCanvasRequest canvas;
    canvas.scale = integer(fields, "scale", 1) == 2 ? 2 : 1;
    const auto flag = fields.find("virtual");
    canvas.wantsVirtual = flag != fields.end() && flag->is_boolean() && flag->get<bool>();
    const int64_t w = std::clamp<int64_t>(integer(fields, "width", 1920), 640, 3840);
    const int64_t h = std::clamp<int64_t>(integer(fields, "height", 1080), 360, 3840);
    const double factor = std::min(1.0, 2160.0 / static_cast<double>(std::min(w, h)));
    const int64_t step = 2 * canvas.scale;
    const auto aligned = [factor, step](int64_t side) {
        return static_cast<int64_t>(static_cast<double>(side) * factor) / step * step;
    };
    canvas.width = std::max<int64_t>(640, aligned(w));
    canvas.height = std::max<int64_t>(360, aligned(h));
    return canvas;
}

}  // namespace vantoro
