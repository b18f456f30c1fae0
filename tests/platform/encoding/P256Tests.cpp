#include <gtest/gtest.h>

#include "platform/encoding/Base64.h"
#include "platform/encoding/CryptoError.h"
#include "platform/encoding/P256PublicKey.h"
#include "platform/encoding/P256SigningKey.h"

using namespace vantoro::platform;

namespace {

std::vector<uint8_t> hexBytes(std::string_view hex) {
    std::vector<uint8_t> bytes;
    for (size_t index = 0; index + 1 < hex.size(); index += 2) {
        bytes.push_back(static_cast<uint8_t>(std::stoi(std::string(hex.substr(index, 2)), nullptr, 16)));
    }
    return bytes;
}

std::span<const uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// The P-256 / SHA-256 vector of RFC 6979, A.2.5, message "sample".
const auto kPrivate = hexBytes("C9AFA9D845BA75166B5C215767B1D6934E50C3DB36E89B127B8A622B120F6721");
const auto kPublic = hexBytes(
    "0460FED4BA255A9D31C961EB74C6356D68C049B8923B61FA6CE669622E60F29FB6"
    "7903FE1008B8BC99A41AE9E95628BC64F2F1B20C2D7E9F5177A3C294D4462299");
const auto kSignature = hexBytes(
    "EFD48B2AACB6A8FD1140DD9CD45E81D69D2C877B56AAF991C34D0EA84EAF3716"
    "F7CB1C942D657C41D436C7A1B6E29F65F3E900DBB9AFF4064DC4AB2F843ACDA8");

TEST(P256Test, KnownKeyDerivesItsPublicPointAndVerifiesTheKnownSignature) {
    const P256SigningKey key = P256SigningKey::fromRawRepresentation(kPrivate);
    EXPECT_EQ(key.rawRepresentation(), kPrivate);
    EXPECT_EQ(key.publicKey().x963Representation(), kPublic);
    const P256PublicKey publicKey = P256PublicKey::fromX963(kPublic);
    EXPECT_TRUE(publicKey.isValidSignature(kSignature, bytesOf("sample")));
    EXPECT_FALSE(publicKey.isValidSignature(kSignature, bytesOf("samplE")));
    auto swapped = kSignature;
    std::rotate(swapped.begin(), swapped.begin() + 32, swapped.end());  // s then r
    EXPECT_FALSE(publicKey.isValidSignature(swapped, bytesOf("sample")));
}

TEST(P256Test, SignaturesAreRawSixtyFourBytesFreshEachTimeAndVerify) {
    const P256SigningKey key = P256SigningKey::generate();
    const auto first = key.sign(bytesOf("payload"));
    const auto second = key.sign(bytesOf("payload"));
    EXPECT_NE(first, second);
    EXPECT_TRUE(key.publicKey().isValidSignature(first, bytesOf("payload")));
    EXPECT_TRUE(key.publicKey().isValidSignature(second, bytesOf("payload")));
    EXPECT_FALSE(P256SigningKey::generate().publicKey().isValidSignature(first, bytesOf("payload")));
    // The raw form round-trips to the same key.
    EXPECT_EQ(P256SigningKey::fromRawRepresentation(key.rawRepresentation()).publicKey(), key.publicKey());
}

TEST(P256Test, InvalidScalarsAndPointsAreCryptoErrors) {
    const auto order = hexBytes("FFFFFFFF00000000FFFFFFFFFFFFFFFFBCE6FAADA7179E84F3B9CAC2FC632551");
    EXPECT_THROW(P256SigningKey::fromRawRepresentation(std::vector<uint8_t>(32, 0)), CryptoError);
    EXPECT_THROW(P256SigningKey::fromRawRepresentation(order), CryptoError);
    EXPECT_THROW(P256SigningKey::fromRawRepresentation(std::vector<uint8_t>(31, 1)), CryptoError);
    auto belowOrder = order;
    belowOrder.back() -= 1;
    EXPECT_NO_THROW(P256SigningKey::fromRawRepresentation(belowOrder));

    auto offCurve = kPublic;
    offCurve.back() ^= 1;
    EXPECT_THROW(P256PublicKey::fromX963(offCurve), CryptoError);
    auto compressedTag = kPublic;
    compressedTag[0] = 0x02;
    EXPECT_THROW(P256PublicKey::fromX963(compressedTag), CryptoError);
    EXPECT_THROW(P256PublicKey::fromX963(std::span(kPublic).first(64)), CryptoError);
}

TEST(Base64Test, EitherAlphabetReaderRestoresUrlCharactersAndPadding) {
    const std::vector<uint8_t> bytes{0xfb, 0xff, 0x00, 0x10, 0x3e};
    for (const char* text : {"-_8AED4", "+/8AED4=", "+/8AED4", "-_8AED4="}) {
        EXPECT_EQ(Base64::decodeEitherAlphabet(text), bytes) << text;
    }
    for (const char* text : {"-_8AED4\n", " -_8AED4", "-_8A=ED4", "-_8AED5", "A"}) {
        EXPECT_FALSE(Base64::decodeEitherAlphabet(text)) << text;
    }
}

}  // namespace
