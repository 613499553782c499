// The XML namespaces of the e-invoice syntaxes that Kontavia reads and writes: UN/CEFACT
// CrossIndustryInvoice D16B (XRechnung CII, Factur-X/ZUGFeRD 2) and OASIS UBL 2.1. An invoice
// carries them letter for letter, so the reader matches them exactly as the writer writes them.
#pragma once

#include <string_view>

namespace kontavia::einvoice {

inline constexpr std::string_view CII_ROOT_NAMESPACE =
    "urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100";
inline constexpr std::string_view CII_RAM_NAMESPACE =
    "urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:100";
inline constexpr std::string_view CII_QDT_NAMESPACE =
    "urn:un:unece:uncefact:data:standard:QualifiedDataType:100";
inline constexpr std::string_view CII_UDT_NAMESPACE =
    "urn:un:unece:uncefact:data:standard:UnqualifiedDataType:100";

inline constexpr std::string_view UBL_INVOICE_NAMESPACE =
    "urn:oasis:names:specification:ubl:schema:xsd:Invoice-2";
inline constexpr std::string_view UBL_CREDIT_NOTE_NAMESPACE =
    "urn:oasis:names:specification:ubl:schema:xsd:CreditNote-2";
inline constexpr std::string_view UBL_CAC_NAMESPACE =
    "urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2";
inline constexpr std::string_view UBL_CBC_NAMESPACE =
    "urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2";

}  // namespace kontavia::einvoice
