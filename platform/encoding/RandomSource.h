#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vantoro::platform {

// Where ids that tests must predict (run UUIDs, tokens, file-name suffixes)
// come from. The default draws from OpenSSL's CSPRNG; tests may install a
// seeded source. Keys and nonces that protect something never come from
// here: they always use the CSPRNG directly.
class RandomSource {
public:
    virtual ~RandomSource() = default;
    virtual void fill(uint8_t* bytes, size_t count) = 0;

    std::vector<uint8_t> bytes(size_t count);
    uint64_t next64();

    static RandomSource& current();
    static void setCurrent(RandomSource* source);
};

// OpenSSL's CSPRNG; throws when it cannot deliver.
class SecureRandom final : public RandomSource {
public:
    void fill(uint8_t* bytes, size_t count) override;
    static SecureRandom& shared();
};

// A repeatable sequence for tests (splitmix64 from a seed).
class SeededRandom final : public RandomSource {
public:
    explicit SeededRandom(uint64_t seed) : state_(seed) {}
    void fill(uint8_t* bytes, size_t count) override;

private:
    uint64_t state_;
};

}  // namespace vantoro::platform
