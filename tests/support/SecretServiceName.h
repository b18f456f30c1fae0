#pragma once

#include <QString>

namespace vantoro::testing {

// The well-known bus name the Secret Service owns on the session bus.
inline const QString kSecretServiceName = QStringLiteral("org.freedesktop.secrets");

}  // namespace vantoro::testing
