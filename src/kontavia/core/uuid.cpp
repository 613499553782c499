/*
 * Turns 16 random bytes into a version-4 UUID text, setting the version and variant bits before
 * the hex encoding.
 */
#include "kontavia/core/uuid.h"

#include "kontavia/core/crypto.h"

namespace kontavia {

std::string new_uuid4() {
    std::string bytes = random_bytes(16);
    // The low four bits stay random: 0xAB becomes 0x4B. Byte 8 keeps six and lands in 0x80 to
    // 0xBF.
    bytes[6] = static_cast<char>((static_cast<unsigned char>(bytes[6]) & 0x0F) | 0x40);
    bytes[8] = static_cast<char>((static_cast<unsigned char>(bytes[8]) & 0x3F) | 0x80);
    const std::string hex = to_hex(bytes);
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" +
           hex.substr(16, 4) + "-" + hex.substr(20, 12);
}

}  // namespace kontavia
