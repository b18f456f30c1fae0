#pragma once

namespace vantoro {

// What an adapter may do: `disabled` refuses every desktop effect (observers);
// `ownerQualification` lets effects through the gate when the platform allows
// them. Fixed for the adapter's life.
enum class NativeSpacePolicy { disabled, ownerQualification };

}  // namespace vantoro
