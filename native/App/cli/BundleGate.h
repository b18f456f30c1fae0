#pragma once

#include <cstdint>
#include <string>

namespace vantoro::cli::BundleGate {

// The main bundle's CFBundleShortVersionString is a string equal to `version`.
bool shortVersionIs(const std::string& version);
// Its VantoroJournalReaderVersion is an integer equal to `reader`.
// A missing Info.plist, key or a value of another kind fails either check.
bool journalReaderIs(int64_t reader);

}  // namespace vantoro::cli::BundleGate
