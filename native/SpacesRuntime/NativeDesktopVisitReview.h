#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "native/SpacesRuntime/JsonFields.h"

namespace vantoro {

// The receipt machinery every review and retirement shares (canonical
// encoding, the hash form of pins, the guarded read), and the desktop-visit
// reviews' hold reader.
namespace NativeDesktopVisitReview {

inline constexpr size_t kReadLimit = 500'000;
inline constexpr const char* kReviewReceipt = "desktop-visit-observed-retirement.json";

// Compact JSON with keys sorted at every level: the form of every receipt and pin.
std::string encode(const JsonFields::OrderedJson& value);
// SHA-256 as 64 lower-case hexadecimal digits.
std::string hash(std::string_view bytes);
// The whole file, opened without following a link: a private regular file of
// this user with one link and at most 500,000 bytes. A missing file is
// JournalError::unsafeStorage like any other refusal.
std::string read(const std::filesystem::path& file);

// Whether a review ended the hold of the visit journal `filename` of the run
// `directory`: false without the review receipt. A present receipt cannot be
// judged yet (its review and the child run's receipts are not part of this
// build): it is read and then refused with JournalError::unresolved, so the
// hold stays.
bool completedRetirement(const std::filesystem::path& directory, const std::string& filename);

}  // namespace NativeDesktopVisitReview
}  // namespace vantoro
