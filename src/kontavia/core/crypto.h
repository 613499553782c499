// Cryptographic primitives from OpenSSL's libcrypto. Thread-safe.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kontavia {

// SHA-256 of `bytes` as 64 lower-case hexadecimal digits.
std::string sha256_hex(std::string_view bytes);

// SHA-256 of `bytes` as 32 raw bytes.
std::string sha256_bytes(std::string_view bytes);

// SHA-256 over data that arrives in pieces, for files too large to hold in memory.
//
//   Sha256Stream hash;
//   hash.update(block1);
//   hash.update(block2);
//   std::string hex = hash.finish_hex();  // 64 lower-case hexadecimal digits
//
// Owns its OpenSSL context. Not thread-safe; one per computation. finish_hex() ends it.
class Sha256Stream {
public:
    Sha256Stream();
    ~Sha256Stream();
    Sha256Stream(const Sha256Stream&) = delete;
    Sha256Stream& operator=(const Sha256Stream&) = delete;

    void update(std::string_view bytes);
    std::string finish_hex();

private:
    struct Context;
    std::unique_ptr<Context> context_;
};

// `count` bytes from the operating system's secure random source. Throws on failure.
std::string random_bytes(std::size_t count);

// PBKDF2-HMAC-SHA-256 of `password` and `salt` with `iterations`, `length` raw bytes.
std::string pbkdf2_sha256(std::string_view password, std::string_view salt, int iterations,
                          std::size_t length);

// HMAC-SHA-256 of `message` under `key`, raw bytes.
std::string hmac_sha256(std::string_view key, std::string_view message);

// Comparison whose time does not depend on where the inputs differ (lengths may leak).
bool constant_time_equal(std::string_view a, std::string_view b);

// Lower-case hexadecimal text of raw bytes.
std::string to_hex(std::string_view bytes);

// The raw bytes of hexadecimal text (either case); nullopt for an odd length or a non-hex digit.
std::optional<std::string> from_hex(std::string_view text);

}  // namespace kontavia
