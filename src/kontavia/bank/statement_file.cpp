/*
 * Picks the reader for an uploaded statement file by looking at its bytes, after refusing empty
 * and oversized input. Detection tries the recognisable formats first and falls back to CSV, so
 * the CSV reader also receives whatever matched nothing else.
 */
#include "kontavia/bank/statement_file.h"

#include "kontavia/bank/camt053_reader.h"
#include "kontavia/bank/mt940_reader.h"
#include "kontavia/core/errors.h"
#include "kontavia/exchange/text_decoding.h"

namespace kontavia::bank {

StatementFormat detect_statement_format(std::string_view bytes) {
    if (looks_like_xml(bytes)) return StatementFormat::CAMT053;
    // The decoded text serves only this test; read_mt940 is handed the original bytes again.
    if (looks_like_mt940(exchange::decode_import_text(bytes).text)) return StatementFormat::MT940;
    return StatementFormat::CSV;
}

StatementFile read_statement_file(std::string_view bytes, const CsvMapping& mapping) {
    if (bytes.empty()) throw AccountingError("Die Kontoauszugsdatei ist leer.");
    // A file of exactly the limit still passes. The message spells the limit out, so it must
    // change together with the constant.
    if (bytes.size() > MAX_STATEMENT_BYTES) {
        throw AccountingError("Die Kontoauszugsdatei darf höchstens 10 MB groß sein.");
    }
    switch (detect_statement_format(bytes)) {
        case StatementFormat::CAMT053:
            return read_camt053(bytes);
        case StatementFormat::MT940:
            return read_mt940(bytes);
        case StatementFormat::CSV:
            break;
    }
    return read_bank_csv(bytes, mapping);
}

}  // namespace kontavia::bank
