#include "kontavia/exchange/text_decoding.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>
#include <unicode/unistr.h>

#include <memory>
#include <optional>
#include <stdexcept>

#include "kontavia/core/icu_text.h"
#include "kontavia/core/unicode.h"

namespace kontavia::exchange {
namespace {

constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";
// The bytes Windows-1252 leaves undefined. ICU's converter maps them to the C1 controls of the
// same value (as web browsers do), so they are tested here: such a file is no cp1252 text.
constexpr std::string_view CP1252_UNDEFINED = "\x81\x8D\x8F\x90\x9D";
// ICU's table for Windows-1252 by its canonical name (the alias "windows-1252" is ambiguous).
constexpr const char* CP1252_CONVERTER = "ibm-5348_P100-1997";
constexpr const char* LATIN1_CONVERTER = "ISO-8859-1";

struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};

// The bytes decoded with the ICU converter `name`, or nullopt when the converter meets a byte
// sequence it cannot map (it stops instead of substituting).
std::optional<std::string> decode_with(const char* name, std::string_view bytes) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UConverter, ConverterCloser> converter(ucnv_open(name, &status));
    if (U_FAILURE(status)) throw std::runtime_error(std::string("ICU-Konverter fehlt: ") + name);
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                        &status);
    if (U_FAILURE(status)) throw std::runtime_error("ICU-Konverter nicht einstellbar");
    icu::UnicodeString decoded;
    const auto length = static_cast<int32_t>(bytes.size());
    UChar* buffer = decoded.getBuffer(length + 1);
    const int32_t written =
        ucnv_toUChars(converter.get(), buffer, length + 1, bytes.data(), length, &status);
    decoded.releaseBuffer(U_SUCCESS(status) ? written : 0);
    if (U_FAILURE(status)) return std::nullopt;
    return from_icu(decoded);
}

}  // namespace

DecodedText decode_import_text(std::string_view bytes) {
    if (is_valid_utf8(bytes)) {
        if (bytes.starts_with(BYTE_ORDER_MARK)) bytes.remove_prefix(BYTE_ORDER_MARK.size());
        return DecodedText{std::string(bytes), "utf-8-sig"};
    }
    if (bytes.find_first_of(CP1252_UNDEFINED) == std::string_view::npos) {
        if (auto text = decode_with(CP1252_CONVERTER, bytes)) return DecodedText{*text, "cp1252"};
    }
    if (auto text = decode_with(LATIN1_CONVERTER, bytes)) return DecodedText{*text, "latin-1"};
    throw std::runtime_error("ISO-8859-1 hat nicht dekodiert");
}

}  // namespace kontavia::exchange
