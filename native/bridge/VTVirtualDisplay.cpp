#include "native/bridge/VTVirtualDisplay.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <exception>
#include <string>

#include "platform/mac/PrivateClass.h"
#include "platform/encoding/RandomSource.h"
#include "platform/files/UserDefaults.h"

namespace vantoro {
namespace {

constexpr uint32_t kLargestRandomSerial = 16'777'215;

bool scaleIsAllowed(uint64_t scale) { return scale == 1 || scale == 2; }

bool classesExist(std::initializer_list<const char*> names) {
    return std::all_of(names.begin(), names.end(),
                       [](const char* name) { return platform::PrivateClass::lookUp(name).has_value(); });
}

uint32_t randomSerial() {
    return static_cast<uint32_t>(1 + platform::RandomSource::current().next64() % kLargestRandomSerial);
}

// The display's callbacks go to the main thread.
QThread* mainQueue() {
    QCoreApplication* application = QCoreApplication::instance();
    return application ? application->thread() : QThread::currentThread();
}

}  // namespace

bool VTVirtualDisplay::sizeIsAllowed(uint64_t width, uint64_t height) {
    return width >= 640 && height >= 360 && std::max(width, height) <= kMaxPixels && std::min(width, height) <= 2160;
}

std::vector<double> VTVirtualDisplay::offeredRefreshRates() {
    const auto offers120 = platform::UserDefaults::standard().boolForKey(kRefreshDefaultsKey);
    if (offers120 && !*offers120) return {60};
    return {120, 60};
}

bool VTVirtualDisplay::createWithWidth(uint64_t width, uint64_t height, uint64_t scale) {
    if (!scaleIsAllowed(scale) || !sizeIsAllowed(width, height)) return false;
    if (!classesExist({"CGVirtualDisplayDescriptor", "CGVirtualDisplay", "CGVirtualDisplaySettings",
                       "CGVirtualDisplayMode"})) {
        return false;
    }
    try {
        if (!describeAndCreate()) return false;
        if (resizeWithWidth(width, height, scale)) return displayID_ != 0;
    } catch (const std::exception&) {
        // The private classes raise their own exceptions; the answer is false all the same.
    }
    if (!preserveOnFailure_) close();
    return false;
}

// Describes the display in the order the private class expects its keys and creates it.
bool VTVirtualDisplay::describeAndCreate() {
    platform::VirtualDisplayDescriptor descriptor;
    descriptor.setValue("name", std::string(kName));
    descriptor.setValue("maxPixelsWide", uint64_t{kMaxPixels});
    descriptor.setValue("maxPixelsHigh", uint64_t{kMaxPixels});
    descriptor.setValue("vendorID", uint64_t{kVendorID});
    descriptor.setValue("productID", uint64_t{kProductID});
    descriptor.setValue("serialNum", uint64_t{plannedSerial_ != 0 ? plannedSerial_ : randomSerial()});
    descriptor.setValue("sizeInMillimeters", platform::Size{1016, 571.5});
    descriptor.setDispatchQueue(mainQueue());
    descriptor.setValue("whitePoint", platform::Point{0.3125, 0.3291});
    descriptor.setValue("redPrimary", platform::Point{0.6797, 0.3203});
    descriptor.setValue("greenPrimary", platform::Point{0.2559, 0.6983});
    descriptor.setValue("bluePrimary", platform::Point{0.1494, 0.0557});
    auto created = platform::VirtualDisplay::create(descriptor);
    if (!created) return false;
    screen_ = std::move(created);
    displayID_ = screen_->displayID();
    return true;
}

bool VTVirtualDisplay::resizeWithWidth(uint64_t width, uint64_t height, uint64_t scale) {
    if (!screen_ || !sizeIsAllowed(width, height) || !scaleIsAllowed(scale)) return false;
    if (!classesExist({"CGVirtualDisplaySettings", "CGVirtualDisplayMode"})) return false;
    try {
        for (double rate : offeredRefreshRates()) {
            platform::VirtualDisplaySettings settings;
            settings.setValue("hiDPI", uint64_t{scale == 2 ? 1u : 0u});
            settings.setValue("modes", std::vector<platform::VirtualDisplayMode>{{width / scale, height / scale, rate}});
            if (screen_->applySettings(settings)) return true;
        }
    } catch (const std::exception&) {
        // A raised exception refuses the size like a refused mode.
    }
    return false;
}

void VTVirtualDisplay::close() {
    screen_.reset();
    displayID_ = 0;
}

}  // namespace vantoro
