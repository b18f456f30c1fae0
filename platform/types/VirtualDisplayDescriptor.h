#pragma once

#include <QThread>

#include "platform/types/PrivateObject.h"

namespace vantoro::platform {

// The description of a private virtual display to create. Keys: "name"
// (text), "maxPixelsWide", "maxPixelsHigh", "vendorID", "productID",
// "serialNum" (numbers), "sizeInMillimeters" (size), "whitePoint",
// "redPrimary", "greenPrimary", "bluePrimary" (points). The display's
// callbacks run on its dispatch queue, which must be set.
class VirtualDisplayDescriptor final : public PrivateObject {
public:
    VirtualDisplayDescriptor();

    void setDispatchQueue(QThread* queue) { queue_ = queue; }
    QThread* dispatchQueue() const { return queue_; }

private:
    QThread* queue_ = nullptr;
};

}  // namespace vantoro::platform
