#pragma once

namespace vantoro::input {

// Whether the self-test also pastes through the user's clipboard.
enum class PasteStage { skipped, included };

}  // namespace vantoro::input
