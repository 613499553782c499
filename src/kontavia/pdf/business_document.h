// Invoice and offer PDFs. The bookkeeping code fills a BusinessDocumentData record when it posts an
// outgoing invoice (kind "invoice"), the offers code fills one for every offer preview and stored
// offer (kind "offer"); generate_business_document lays the record out and returns the PDF bytes.
// The generator reads no database and keeps no shared state: safe for concurrent use.
//
//   BusinessDocumentData data;
//   data.kind = "invoice";
//   data.document_number = "05-03-2025-0001";
//   data.document_date = "2025-03-05";
//   ...
//   std::string pdf = generate_business_document(data);
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kontavia {

// One position of an offer. Invoices carry no positions; their single position is built from
// `description` and `net_cents` of the document.
struct BusinessDocumentItem {
    std::optional<std::int64_t> position_number;  // absent: the place in the list, from 1
    std::string description;
    std::string details;   // long description, printed small and grey under the description
    std::string quantity;  // decimal text with "." as decimal point, such as "1.5"
    std::string unit;      // empty: "Stck"
    std::int64_t unit_price_cents = 0;
    std::int64_t line_total_cents = 0;
    // Invoices with positions: the unit price with up to four places as decimal text ("." as
    // decimal point), printed instead of unit_price_cents; and the position's rate.
    std::string unit_price_text;
    std::optional<int> tax_rate;
};

// The net and tax of one rate, printed in the totals of an invoice with positions.
struct DocumentTaxLine {
    int tax_rate = 0;
    std::int64_t net_cents = 0;
    std::int64_t tax_cents = 0;
};

// What an invoice of the invoice model prints beyond the old layout (§ 14 Abs. 4 UStG); absent
// for invoices of one amount and one rate, which print exactly as before.
struct InvoiceDocumentDetails {
    bool credit_note = false;      // titled "Rechnungskorrektur", naming the original
    std::string corrected_number;  // the corrected invoice's number and date (YYYY-MM-DD)
    std::string corrected_date;
    std::string delivery_date;  // YYYY-MM-DD, or the period below
    std::string service_period_start;
    std::string service_period_end;
    std::string due_date;               // YYYY-MM-DD; empty: no payment sentence
    std::string cash_discount_percent;  // decimal text; empty without Skonto
    std::string cash_discount_until;
    std::int64_t cash_discount_cents = 0;
    std::string tax_note;      // the sentence of the tax case; empty for the standard case
    std::string buyer_vat_id;  // printed with the recipient when not empty
    std::string buyer_reference;
    std::string notes;
    std::vector<DocumentTaxLine> tax_lines;
};

// The input of generate_business_document. Texts are UTF-8 and printed literally; line breaks in
// the address texts, the offer text and position texts start new lines.
struct BusinessDocumentData {
    std::string kind;  // "offer" selects the offer layout, anything else the invoice layout
    std::string document_number;
    std::string document_date;  // YYYY-MM-DD, printed DD.MM.YYYY
    std::string valid_until;    // offers only
    std::string company_name;
    std::string company_address;  // may hold line breaks
    std::string first_name;
    std::string last_name;
    std::string vat_id;          // printed only when not empty
    std::string logo_content;    // offers only: PNG or JPEG bytes, empty when there is no logo
    std::string logo_mime_type;  // passed along, not used
    std::string recipient_name;
    std::string recipient_address;  // may hold line breaks
    std::string recipient_number;   // offers only: the customer number
    std::string subject;
    std::string offer_text;                   // offers only: the introduction
    std::string description;                  // the single position when `items` is empty
    std::vector<BusinessDocumentItem> items;  // offers only; empty for invoices
    std::int64_t net_cents = 0;
    std::int64_t tax_cents = 0;
    std::int64_t gross_cents = 0;
    int tax_rate = 0;  // whole percent
    bool small_business = false;
    // Seller data printed when not empty: tax number beside the VAT id, bank details below the
    // totals, register data (§ 35a GmbHG, § 37a HGB) in the footer.
    std::string tax_number;
    std::string iban;
    std::string bic;
    std::string bank_name;
    std::string register_court;
    std::string register_number;
    std::string managing_directors;
    std::optional<InvoiceDocumentDetails> invoice_details;
};

// The Factur-X invoice that an e-invoice PDF carries.
struct FacturXAttachment {
    std::string xml;                             // the CII of the Factur-X profile
    std::string conformance_level = "EN 16931";  // fx:ConformanceLevel
    std::string timestamp;                       // "YYYY-MM-DDTHH:MM:SSZ", creation and change
};

// The PDF bytes of `data`: the offer layout when `data.kind` is "offer", otherwise the invoice
// layout. Throws std::runtime_error only on an internal failure of the PDF writer; no text,
// length or image content of `data` makes it fail.
std::string generate_business_document(const BusinessDocumentData& data);

// The invoice layout of `data` as a ZUGFeRD / Factur-X e-invoice: PDF/A-3b with every font
// embedded (the layout does not move), `attachment.xml` embedded as "factur-x.xml" with
// /AFRelationship /Alternative and listed in the catalogue's /AF, and the Factur-X XMP schema
// (document type INVOICE, file name, version 1.0, conformance level). Thread-safe like
// generate_business_document.
std::string generate_factur_x_document(const BusinessDocumentData& data,
                                       const FacturXAttachment& attachment);

}  // namespace kontavia
