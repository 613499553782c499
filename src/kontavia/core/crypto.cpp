/*
 * Hashes, derives keys, draws random bytes and compares byte strings through libcrypto, with
 * binary data carried in std::string. Digests are produced raw and pass through to_hex where text
 * is wanted, as in sha256_hex and finish_hex. One-shot hashing shares one algorithm object across
 * the process, while a Sha256Stream keeps its own context, which is initialised on construction,
 * fed by updates and then finished once. A failing OpenSSL call becomes a std::runtime_error,
 * whereas malformed hexadecimal input is an ordinary result, nullopt.
 */
#include "kontavia/core/crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <stdexcept>

namespace kontavia {

std::string to_hex(std::string_view bytes) {
    static constexpr char HEX[] = "0123456789abcdef";
    std::string out(bytes.size() * 2, '\0');
    std::size_t at = 0;
    // The unsigned type matters: a negative char would stay negative after the shift and index
    // before the table. Byte 0xAF gives 'a' (10) and then 'f' (15).
    for (const unsigned char byte : bytes) {
        out[at++] = HEX[byte >> 4];
        out[at++] = HEX[byte & 0x0F];
    }
    return out;
}

// Empty text is valid and gives an empty string, not nullopt. The even length checked first
// guarantees that text[i + 1] exists in the loop.
std::optional<std::string> from_hex(std::string_view text) {
    if (text.size() % 2 != 0) return std::nullopt;
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    out.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = nibble(text[i]);
        const int low = nibble(text[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        // "4f" gives (4 << 4) | 15 = 79, one byte from two digits.
        out.push_back(static_cast<char>((high << 4) | low));
    }
    return out;
}

std::string sha256_bytes(std::string_view bytes) {
    // Fetched once for the process: the one-shot SHA256() looks the algorithm up again on every
    // call, and every request with a session cookie hashes its token. A fetched algorithm is
    // read-only and may be used by every thread at once.
    static EVP_MD* const SHA256_ALGORITHM = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    unsigned char digest[SHA256_DIGEST_LENGTH];
    unsigned int length = 0;
    // The length must match because the return below copies the whole array, not just `length`
    // bytes.
    if (SHA256_ALGORITHM == nullptr ||
        EVP_Digest(bytes.data(), bytes.size(), digest, &length, SHA256_ALGORITHM, nullptr) != 1 ||
        length != SHA256_DIGEST_LENGTH) {
        throw std::runtime_error("SHA-256 nicht verfügbar");
    }
    return std::string(reinterpret_cast<const char*>(digest), sizeof digest);
}

std::string sha256_hex(std::string_view bytes) { return to_hex(sha256_bytes(bytes)); }

// Defined here so that the header needs no OpenSSL types. The deleter frees the context with
// OpenSSL's own function, also when the constructor throws after allocating it.
struct Sha256Stream::Context {
    struct Deleter {
        void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
    };
    std::unique_ptr<EVP_MD_CTX, Deleter> handle{EVP_MD_CTX_new()};
};

Sha256Stream::Sha256Stream() : context_(std::make_unique<Context>()) {
    if (!context_->handle || EVP_DigestInit_ex(context_->handle.get(), EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("SHA-256 nicht verfügbar");
    }
}

// Defaulted here, not in the header, because unique_ptr can delete a Context only where that type
// is complete.
Sha256Stream::~Sha256Stream() = default;

void Sha256Stream::update(std::string_view bytes) {
    if (EVP_DigestUpdate(context_->handle.get(), bytes.data(), bytes.size()) != 1) {
        throw std::runtime_error("SHA-256 fehlgeschlagen");
    }
}

// Finalising consumes the context and nothing initialises it again, so one object yields one hash.
// The buffer fits any OpenSSL digest; `length` selects the 32 bytes that become 64 digits.
std::string Sha256Stream::finish_hex() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context_->handle.get(), digest, &length) != 1) {
        throw std::runtime_error("SHA-256 fehlgeschlagen");
    }
    return to_hex(std::string_view(reinterpret_cast<const char*>(digest), length));
}

std::string random_bytes(std::size_t count) {
    std::string out(count, '\0');
    // On failure the zero-filled string must not reach the caller as if it were random, hence the
    // exception.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(count)) != 1) {
        throw std::runtime_error("Zufallszahlen nicht verfügbar");
    }
    return out;
}

std::string pbkdf2_sha256(std::string_view password, std::string_view salt, int iterations,
                          std::size_t length) {
    // Sized in advance because OpenSSL writes the derived key straight into the string. Password
    // and salt are passed with their lengths, so zero bytes inside them count.
    std::string out(length, '\0');
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                          reinterpret_cast<const unsigned char*>(salt.data()),
                          static_cast<int>(salt.size()), iterations, EVP_sha256(),
                          static_cast<int>(length), reinterpret_cast<unsigned char*>(out.data())) != 1) {
        throw std::runtime_error("PBKDF2 fehlgeschlagen");
    }
    return out;
}

std::string hmac_sha256(std::string_view key, std::string_view message) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
             reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest,
             &length) == nullptr) {
        throw std::runtime_error("HMAC fehlgeschlagen");
    }
    return std::string(reinterpret_cast<const char*>(digest), length);
}

bool constant_time_equal(std::string_view a, std::string_view b) {
    // CRYPTO_memcmp takes a single length, so unequal sizes must be settled first or it would read
    // past the shorter input. Two empty inputs are equal.
    if (a.size() != b.size()) return false;
    return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace kontavia
