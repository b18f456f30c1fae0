#include "tests/doubles/DeviceInfoChildPath.h"

namespace vantoro::testing {

std::string deviceInfoChildPath() { return VANTORO_DEVICE_INFO_CHILD; }

}  // namespace vantoro::testing
