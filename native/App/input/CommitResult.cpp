#include "native/App/input/CommitResult.h"

namespace vantoro::input {

std::string commitResultWord(CommitResult result) {
    switch (result) {
        case CommitResult::injected: return "injected";
        case CommitResult::unknown: return "unknown";
        case CommitResult::refused: return "refused";
    }
    return "refused";
}

}  // namespace vantoro::input
