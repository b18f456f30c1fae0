#include "native/App/diagnostics/DiagnosticPreference.h"

namespace vantoro::DiagnosticPreference {

bool enabled(const platform::UserDefaults& defaults) { return defaults.boolForKey(key).value_or(true); }

}  // namespace vantoro::DiagnosticPreference
