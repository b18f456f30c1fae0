#include "native/App/diagnostics/DiagnosticPreference.h"

namespace vantoro::DiagnosticPreference {

bool enabled(const platform::UserDefaults& defaults) { return defaults.boolForKey(key).value_or(true); }

void store(platform::UserDefaults& defaults, bool on) { defaults.setBool(key, on); }

}  // namespace vantoro::DiagnosticPreference
