#include "native/App/repair/BoundedMacDownload.h"

#include <algorithm>

namespace vantoro {

BoundedMacDownload::Verdict BoundedMacDownload::written(int64_t totalWritten, int64_t totalExpected) {
    if (limit_ < totalWritten || limit_ < totalExpected) return Verdict::cancel;
    const int percent = static_cast<int>(std::min<int64_t>(totalWritten * 100 / std::max<int64_t>(limit_, 1), 100));
    if (percent == shown_) return Verdict::proceed;
    shown_ = percent;
    if (progress_) progress_(percent);
    return Verdict::proceed;
}

}  // namespace vantoro
