// The byte and text codecs of the core: strict Base64 and the URL-safe token form, SHA-256 and
// HMAC digests, version-4 UUIDs, calendar dates and UTC timestamps.
#include "kontavia/core/base64.h"
#include "kontavia/core/clock.h"
#include "kontavia/core/crypto.h"
#include "kontavia/core/dates.h"
#include "kontavia/core/uuid.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <regex>
#include <set>
#include <stdexcept>
#include <string>

namespace kontavia::testing {
namespace {

TEST(Base64, EncodesAndDecodesTheRfcVectors) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(encode_base64(bytes), text);
        // The result is an optional: the empty text must decode to an empty string, not to
        // nullopt, which stands for refused input.
        EXPECT_EQ(decode_base64_strict(text), bytes) << text;
    }
    // Covers NUL and the bytes above 127 in both directions. As 256 is 85 groups of three plus one
    // byte, the encoded text also ends in padding.
    const std::string all_bytes = [] {
        std::string bytes;
        for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
        return bytes;
    }();
    EXPECT_EQ(decode_base64_strict(encode_base64(all_bytes)), all_bytes);
}

// Length alone does not settle these cases: Zm-v, Z=== and Zg=A have four characters and are
// refused for what stands in them. A symbol after the padding is refused even when it is A, whose
// value is zero.
TEST(Base64, StrictDecodingRefusesEverythingButCanonicalStandardText) {
    const std::pair<const char*, const char*> cases[] = {
        {"Zg", "missing padding"},
        {"Zg=", "short padding"},
        {"Zm9v=", "padding after a full group"},
        {"Zm9v\n", "line break"},
        {"Zm9v\r\nYmFy", "line break inside"},
        {"Zm9 v", "blank"},
        {" Zm9v", "leading blank"},
        {"Zm-v", "URL-safe alphabet"},
        {"Zm_v", "URL-safe alphabet"},
        {"Zg==Zm9v", "padding before the end"},
        {"Z===", "three padding characters"},
        {"====", "padding only"},
        {"Zg=A", "data after padding"},
        {"AA=A", "data after padding"},
        {"QQ=A", "data after padding"},
        {"Zm9vYg=\x01", "control character"},
    };
    for (const auto& [text, fault] : cases) {
        EXPECT_EQ(decode_base64_strict(text), std::nullopt) << fault << ": " << text;
    }
}

// One leftover byte needs 8 of the 12 bits in two symbols, so the last 4 bits carry nothing. In
// Zh== the h is 100001 where the g of Zg== is 100000, and both give "f". Two different texts can
// thus decode to the same bytes, so compare decoded bytes, not texts.
TEST(Base64, UnusedLowBitsOfTheLastSymbolAreIgnored) {
    EXPECT_EQ(decode_base64_strict("Zh=="), "f");
    EXPECT_EQ(decode_base64_strict("Zm9="), "fo");
}

// The three bytes split into the six-bit values 62, 63, 62, 63, which the standard alphabet writes
// as + and / and this form as - and _. The shorter inputs would end in = there; here the padding
// is left off.
TEST(Base64, UrlSafeTokensHaveNoPadding) {
    EXPECT_EQ(encode_base64url_unpadded("\xfb\xff\xbf"), "-_-_");
    EXPECT_EQ(encode_base64url_unpadded("f"), "Zg");
    EXPECT_EQ(encode_base64url_unpadded("fo"), "Zm8");
}

// `sha256_hex` gives 64 lower-case digits, `sha256_bytes` the 32 raw bytes. The last argument of
// `pbkdf2_sha256` is the output length in bytes, so 16 yields 32 hex digits.
TEST(Crypto, DigestsMatchTheStandardVectors) {
    EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256_hex("abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(sha256_bytes("abc").size(), 32u);
    // RFC 4231, test case 2.
    EXPECT_EQ(to_hex(hmac_sha256("Jefe", "what do ya want for nothing?")),
              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
    // RFC 7914, section 11 (PBKDF2-HMAC-SHA-256, one iteration).
    EXPECT_EQ(to_hex(pbkdf2_sha256("passwd", "salt", 1, 16)), "554dd37fe6a9693b2cee02541a3cf978");
}

TEST(Crypto, ComparesAndDrawsRandomBytes) {
    EXPECT_TRUE(constant_time_equal("geheim", "geheim"));
    // A difference in the last character only, and below a longer text with the same beginning:
    // neither a matching start nor a matching length is enough.
    EXPECT_FALSE(constant_time_equal("geheim", "geheiM"));
    EXPECT_FALSE(constant_time_equal("geheim", "geheim!"));
    EXPECT_TRUE(constant_time_equal("", ""));
    EXPECT_EQ(random_bytes(32).size(), 32u);
    // Two draws of 256 random bits practically never coincide, so equality here means that the
    // generator repeats itself.
    EXPECT_NE(random_bytes(32), random_bytes(32));
}

TEST(Uuid, IsARandomVersionFourUuidInTextForm) {
    // The fixed 4 is the version digit, and [89ab] holds the variant bits 10 in front of two
    // random ones. Capital letters do not match.
    const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i) {
        const std::string id = new_uuid4();
        EXPECT_TRUE(std::regex_match(id, form)) << id;
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 50u);
}

// Century years are leap years only when divisible by 400, hence 2000 passes and 1900 fails. The
// case "2025-+1-05" has the right length and dashes, but a number parser that takes signs would
// read month 1 from it. Nothing is trimmed, so a caller has to strip blanks first.
TEST(Dates, ParsesOnlyRealDatesInIsoForm) {
    const std::pair<const char*, std::optional<CalendarDate>> cases[] = {
        {"2025-02-28", CalendarDate{2025, 2, 28}},
        {"2024-02-29", CalendarDate{2024, 2, 29}},
        {"2000-02-29", CalendarDate{2000, 2, 29}},
        {"0001-01-01", CalendarDate{1, 1, 1}},
        {"9999-12-31", CalendarDate{9999, 12, 31}},
        {"2025-02-29", std::nullopt},
        {"1900-02-29", std::nullopt},
        {"2025-04-31", std::nullopt},
        {"2025-13-01", std::nullopt},
        {"2025-00-10", std::nullopt},
        {"2025-01-00", std::nullopt},
        {"0000-01-01", std::nullopt},
        {"2025-1-05", std::nullopt},
        {"2025-01-5", std::nullopt},
        {"25-01-2025", std::nullopt},
        {"2025/01/05", std::nullopt},
        {"2025-01-05 ", std::nullopt},
        {" 2025-01-05", std::nullopt},
        {"2025-01-05T00:00:00", std::nullopt},
        {"2025-+1-05", std::nullopt},
        {"２０２５-01-05", std::nullopt},  // full-width digits
        {"", std::nullopt},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(parse_iso_date(text), expected) << text;
}

TEST(Dates, FormatsIsoAndGermanDates) {
    EXPECT_EQ(format_iso_date({7, 3, 5}), "0007-03-05");
    EXPECT_EQ(format_german_date("2025-03-05"), "05.03.2025");
    // Text that is no real date comes back unchanged instead of failing, so the result is not
    // certain to be in German form.
    EXPECT_EQ(format_german_date("2025-02-30"), "2025-02-30");
    EXPECT_EQ(format_german_date(""), "");
}

TEST(Clock, WritesAndReadsUtcTimestamps) {
    const TimePoint instant = parse_utc_timestamp("2025-01-31T09:15:00+00:00");
    EXPECT_EQ(utc_timestamp(instant), "2025-01-31T09:15:00+00:00");
    // Fractions of a second are cut off, not rounded up to 09:15:01.
    EXPECT_EQ(utc_timestamp(instant + std::chrono::milliseconds(999)), "2025-01-31T09:15:00+00:00");
    EXPECT_EQ(parse_utc_timestamp("2025-01-31T09:15:00Z"), instant);
    EXPECT_EQ(utc_timestamp(parse_utc_timestamp("2024-02-29T23:59:59+00:00")),
              "2024-02-29T23:59:59+00:00");

    // Only UTC is read: an offset of +01:00 is refused, not converted. Second 60 is refused as
    // well, so leap seconds cannot be expressed. Bad input throws here, whereas `parse_iso_date`
    // returns nullopt.
    const char* invalid[] = {
        "2025-01-31 09:15:00+00:00", "2025-02-30T09:15:00+00:00", "2025-01-31T24:00:00+00:00",
        "2025-01-31T09:60:00+00:00", "2025-01-31T09:15:60+00:00", "2025-01-31T09-15-00+00:00",
        "2025-01-31T09:15:00+01:00", "2025-01-31T9:15:00+00:00",  "2025-01-31",
    };
    for (const char* text : invalid) {
        EXPECT_THROW(parse_utc_timestamp(text), std::invalid_argument) << text;
    }
}

TEST(Clock, LocalDateAndYearFollowTheMachineTimeZone) {
    const char* saved = std::getenv("TZ");
    // Copied because `setenv` may invalidate the pointer from `getenv`. Afterwards `saved` only
    // tells an unset variable from an empty one, which mean different zones.
    const std::string previous = saved ? saved : "";
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    // Berlin is one hour ahead in winter, so this is 00:30 on New Year's Day there. The June
    // instant below is 23:59:59 local time under the two-hour summer offset, one second before the
    // date changes.
    const TimePoint new_year_in_berlin = parse_utc_timestamp("2024-12-31T23:30:00+00:00");
    EXPECT_EQ(local_date(new_year_in_berlin), "2025-01-01");
    EXPECT_EQ(local_year(new_year_in_berlin), 2025);
    EXPECT_EQ(local_date(parse_utc_timestamp("2025-06-30T21:59:59+00:00")), "2025-06-30");
    // TZ belongs to the whole process, so later tests would inherit Berlin without this. The
    // checks above use EXPECT, since a failing ASSERT would return before the zone is restored.
    if (saved) {
        setenv("TZ", previous.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

TEST(Clock, LocalTimestampCarriesTheOffsetFromUtc) {
    const char* saved = std::getenv("TZ");
    const std::string previous = saved ? saved : "";
    const TimePoint instant = parse_utc_timestamp("2025-03-05T13:07:09+00:00");
    // In a POSIX zone string a plus sign means west of Greenwich, so XYZ+3:30 is written as -03:30
    // and 13:07 becomes 09:37. The half and three-quarter hours check the minutes of the offset.
    const std::pair<const char*, const char*> cases[] = {
        {"UTC", "2025-03-05T13:07:09+00:00"},
        {"Europe/Berlin", "2025-03-05T14:07:09+01:00"},
        {"XYZ+3:30", "2025-03-05T09:37:09-03:30"},
        {"Asia/Kathmandu", "2025-03-05T18:52:09+05:45"},
    };
    for (const auto& [zone, expected] : cases) {
        setenv("TZ", zone, 1);
        // The C library has to take up the changed TZ before each conversion.
        tzset();
        EXPECT_EQ(local_timestamp(instant + std::chrono::milliseconds(999)), expected) << zone;
    }
    if (saved) {
        setenv("TZ", previous.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

TEST(Clock, FixedClockStandsStillUntilMoved) {
    FixedClock clock(parse_utc_timestamp("2025-12-31T23:59:30+00:00"));
    EXPECT_EQ(clock.now(), clock.now());
    // 45 seconds after 23:59:30 is 00:00:15, which carries through minute, hour, day, month and
    // year.
    clock.advance(std::chrono::seconds(45));
    EXPECT_EQ(utc_timestamp(clock.now()), "2026-01-01T00:00:15+00:00");
}

}  // namespace
}  // namespace kontavia::testing
