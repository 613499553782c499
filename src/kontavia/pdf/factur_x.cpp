// The ZUGFeRD / Factur-X e-invoice PDF: the invoice layout as PDF/A-3b with the XML inside.
#include "kontavia/pdf/business_document.h"
#include "kontavia/pdf/business_layouts.h"
#include "kontavia/pdf/document.h"

namespace kontavia {
namespace {

// Used for the attachment and for DocumentFileName in the metadata. Both must name the same file,
// or a reader following the metadata will not find the XML.
constexpr const char* FACTUR_X_FILE_NAME = "factur-x.xml";
constexpr const char* FACTUR_X_NAMESPACE = "urn:factur-x:pdfa:CrossIndustryDocument:invoice:1p0#";
constexpr const char* FACTUR_X_VERSION = "1.0";

// Describes the four properties together with their values. Only the conformance level comes from
// the caller, and it has to match the profile the XML was written in, as nothing here compares
// them.
pdf::XmpSchema factur_x_schema(const FacturXAttachment& attachment) {
    return {"Factur-X PDFA Extension Schema",
            FACTUR_X_NAMESPACE,
            "fx",
            {{"DocumentFileName", FACTUR_X_FILE_NAME, "The name of the embedded XML document"},
             {"DocumentType", "INVOICE", "The type of the hybrid document in capital letters"},
             {"Version", FACTUR_X_VERSION, "The actual version of the Factur-X XML schema"},
             {"ConformanceLevel", attachment.conformance_level,
              "The conformance level of the embedded Factur-X data"}}};
}

}  // namespace

std::string generate_factur_x_document(const BusinessDocumentData& data,
                                       const FacturXAttachment& attachment) {
    // The layout stays with render_invoice; the callback only adds the archive parts to its
    // document. It reads document.title, so the title must be set before the callback runs. An
    // identical title and XML give an identical archive_identity.
    return pdf::render_invoice(data, [&](pdf::DocumentTemplate& document) {
        document.attachments.push_back(pdf::EmbeddedFile{FACTUR_X_FILE_NAME, "text/xml",
                                                         "Factur-X/ZUGFeRD-Rechnung", "Alternative",
                                                         attachment.xml});
        document.archive = pdf::PdfArchive{attachment.timestamp, {factur_x_schema(attachment)}};
        document.archive_identity = document.title + "\n" + attachment.xml;
    });
}

}  // namespace kontavia
