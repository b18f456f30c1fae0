#pragma once

#include <string>

namespace vantoro::BuiltInWebsite {

// The application's own website address, "https://brasko.vantoro.com".
// A build made with its tests answers the address in VANTORO_TEST_WEBSITE
// instead when that is set, so the application and its one-shot modes run as
// child processes can be pointed at the website double; other builds never
// read it.
std::string address();

// A build made with its tests trusts only the certificate authority in the
// PEM file that VANTORO_TEST_WEBSITE_AUTHORITY names, when that is set, for
// every later request of this process; other builds do nothing. Main thread.
void trustTestAuthority();

}  // namespace vantoro::BuiltInWebsite
