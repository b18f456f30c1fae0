#include "platform/types/VirtualDisplayDescriptor.h"

#include <string>

namespace vantoro::platform {

VirtualDisplayDescriptor::VirtualDisplayDescriptor()
    : PrivateObject("CGVirtualDisplayDescriptor", {{"name", privateKind<std::string>()},
                                                   {"maxPixelsWide", privateKind<uint64_t>()},
                                                   {"maxPixelsHigh", privateKind<uint64_t>()},
                                                   {"vendorID", privateKind<uint64_t>()},
                                                   {"productID", privateKind<uint64_t>()},
                                                   {"serialNum", privateKind<uint64_t>()},
                                                   {"sizeInMillimeters", privateKind<Size>()},
                                                   {"whitePoint", privateKind<Point>()},
                                                   {"redPrimary", privateKind<Point>()},
                                                   {"greenPrimary", privateKind<Point>()},
                                                   {"bluePrimary", privateKind<Point>()}}) {}

}  // namespace vantoro::platform
