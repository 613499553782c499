#!/usr/bin/python3
"""The invoice layout of Kontavia rebuilt with ReportLab, as a speed reference.

Builds the same one-page invoice as BM_OnePageInvoice in bench/pdf_bench.cpp (the sample invoice of
tests/fixtures/pdf/sample_business_documents.h, with the same page, margins, styles, tables,
kept-together totals and footer) many times in one process and prints the median CPU time of one
document. CPU time, because other load on the machine disturbs it less; the C++ benchmark reports
CPU time too. Given the path of the pdf_bench binary, it also runs that benchmark and prints the
ratio of the two medians.

    bench/reference_invoice.py [--runs 200] [--ours build-bench/pdf_bench] [--write invoice.pdf]
"""

import argparse
import io
import json
import statistics
import subprocess
import time
from xml.sax.saxutils import escape

from reportlab.lib import colors
from reportlab.lib.enums import TA_LEFT, TA_RIGHT
from reportlab.lib.pagesizes import A4
from reportlab.lib.styles import ParagraphStyle
from reportlab.lib.units import mm
from reportlab.platypus import (KeepTogether, Paragraph, SimpleDocTemplate, Spacer, Table,
                                TableStyle)

GREEN = colors.HexColor("#155F49")
GREEN_DARK = colors.HexColor("#0E4636")
GREEN_SOFT = colors.HexColor("#E4F3EC")
INK = colors.HexColor("#15221E")
MUTED = colors.HexColor("#63706B")
LINE = colors.HexColor("#DFE5DF")
# Our plain table cells are paragraphs with a 12 pt line height, whatever their font size;
# ReportLab's own default would be 1.2 times the font size.
CELL_LEADING = 12

INVOICE = {
    "document_number": "05-03-2025-0001",
    "document_date": "05.03.2025",
    "company_name": "Müller Bau GmbH",
    "company_address": "Hauptstraße 12\n10115 Berlin",
    "contact": "Anna Müller",
    "vat_id": "DE123456789",
    "recipient_name": "Kunde Nord AG",
    "recipient_address": "Am Hafen 3\n20457 Hamburg",
    "subject": "Rechnung 05-03-2025-0001",
    "description": "Dachsanierung inklusive Material",
    "net": "1.234,56 EUR",
    "tax_line": "Umsatzsteuer 19 %",
    "tax": "234,57 EUR",
    "gross": "1.469,13 EUR",
}


def style(name, font, size, leading, colour, align=TA_LEFT, before=6, after=0):
    return ParagraphStyle(name, fontName=font, fontSize=size, leading=leading, textColor=colour,
                          alignment=align, spaceBefore=before, spaceAfter=after)


BODY = style("BusinessBody", "Helvetica", 9.5, 14, INK)
SMALL = style("BusinessSmall", "Helvetica", 7.5, 10, MUTED)
HEADING = style("BusinessHeading", "Helvetica-Bold", 22, 25, GREEN_DARK, TA_RIGHT, 0)
SUBJECT = style("BusinessSubject", "Helvetica-Bold", 13, 17, INK, before=12, after=7)
RIGHT = style("BusinessRight", "Helvetica", 9.5, 14, INK, TA_RIGHT)
RIGHT_BOLD = style("BusinessRightBold", "Helvetica-Bold", 9.5, 14, GREEN_DARK, TA_RIGHT)


def literal(text):
    """User text as ReportLab markup: escaped, line breaks kept."""
    return escape(text).replace("\n", "<br/>")


def build_invoice(data):
    company_lines = [f"<b>{literal(data['company_name'])}</b>", literal(data["company_address"]),
                     literal(data["contact"]), "USt-IdNr.: " + literal(data["vat_id"])]
    info = Table([[Paragraph("Rechnungsnummer", SMALL),
                   Paragraph(literal(data["document_number"]), RIGHT_BOLD)],
                  [Paragraph("Rechnungsdatum", SMALL), Paragraph(data["document_date"], RIGHT)],
                  [Paragraph("Leistungsdatum", SMALL), Paragraph(data["document_date"], RIGHT)]],
                 colWidths=[31 * mm, 47 * mm])
    info.setStyle(TableStyle([
        ("LEFTPADDING", (0, 0), (-1, -1), 0), ("RIGHTPADDING", (0, 0), (-1, -1), 0),
        ("TOPPADDING", (0, 0), (-1, -1), 1.5 * mm), ("BOTTOMPADDING", (0, 0), (-1, -1), 1.5 * mm),
        ("VALIGN", (0, 0), (-1, -1), "TOP"), ("LINEBELOW", (0, 0), (-1, -2), 0.4, LINE)]))
    header = Table([[Paragraph("<br/>".join(company_lines), BODY), Paragraph("RECHNUNG", HEADING)],
                    ["", info]], colWidths=[92 * mm, 78 * mm])
    header.setStyle(TableStyle([
        ("LEFTPADDING", (0, 0), (-1, -1), 0), ("RIGHTPADDING", (0, 0), (-1, -1), 0),
        ("TOPPADDING", (0, 0), (-1, -1), 0), ("BOTTOMPADDING", (0, 0), (-1, -1), 2 * mm),
        ("VALIGN", (0, 0), (-1, -1), "TOP")]))

    recipient = f"<b>{literal(data['recipient_name'])}</b><br/>" + literal(data["recipient_address"])
    positions = Table(
        [["Pos.", "Beschreibung", "Menge", "Einheit", "Einzelpreis", "Gesamt"],
         ["1", Paragraph(literal(data["description"]), BODY), "1", "Stck", data["net"],
          data["net"]]],
        colWidths=[10 * mm, 69 * mm, 17 * mm, 18 * mm, 28 * mm, 28 * mm], repeatRows=1)
    positions.setStyle(TableStyle([
        ("BACKGROUND", (0, 0), (-1, 0), GREEN), ("TEXTCOLOR", (0, 0), (-1, 0), colors.white),
        ("FONTNAME", (0, 0), (-1, 0), "Helvetica-Bold"), ("FONTSIZE", (0, 0), (-1, -1), 8.5),
        ("ALIGN", (2, 0), (2, -1), "RIGHT"), ("ALIGN", (4, 0), (5, -1), "RIGHT"),
        ("TOPPADDING", (0, 0), (-1, -1), 3 * mm), ("BOTTOMPADDING", (0, 0), (-1, -1), 3 * mm),
        ("LEFTPADDING", (0, 0), (-1, -1), 2.5 * mm), ("RIGHTPADDING", (0, 0), (-1, -1), 2.5 * mm),
        ("VALIGN", (0, 0), (-1, -1), "TOP"), ("LINEBELOW", (0, 1), (-1, -1), 0.5, LINE),
        ("LEADING", (0, 0), (-1, -1), CELL_LEADING)]))

    totals = Table([["Nettobetrag", data["net"]], [data["tax_line"], data["tax"]],
                    ["Gesamtbetrag", data["gross"]]], colWidths=[45 * mm, 34 * mm], hAlign="RIGHT")
    totals.setStyle(TableStyle([
        ("FONTNAME", (0, 0), (-1, 1), "Helvetica"), ("FONTNAME", (0, 2), (-1, 2), "Helvetica-Bold"),
        ("FONTSIZE", (0, 0), (-1, -1), 9), ("TEXTCOLOR", (0, 0), (-1, 1), MUTED),
        ("TEXTCOLOR", (0, 2), (-1, 2), GREEN_DARK), ("BACKGROUND", (0, 2), (-1, 2), GREEN_SOFT),
        ("LINEABOVE", (0, 2), (-1, 2), 0.8, GREEN), ("ALIGN", (1, 0), (1, -1), "RIGHT"),
        ("TOPPADDING", (0, 0), (-1, -1), 2.5 * mm), ("BOTTOMPADDING", (0, 0), (-1, -1), 2.5 * mm),
        ("LEFTPADDING", (0, 0), (-1, -1), 3 * mm), ("RIGHTPADDING", (0, 0), (-1, -1), 3 * mm),
        ("LEADING", (0, 0), (-1, -1), CELL_LEADING)]))

    story = [header, Spacer(1, 9 * mm), Paragraph(recipient, BODY), Spacer(1, 12 * mm),
             Paragraph(literal(data["subject"]), SUBJECT),
             Paragraph("Vielen Dank für Ihren Auftrag. Wir berechnen Ihnen die folgende Leistung.",
                       BODY),
             Spacer(1, 7 * mm), positions, Spacer(1, 7 * mm),
             KeepTogether([totals, Spacer(1, 7 * mm), Paragraph("", SMALL)])]

    footer = (data["company_name"] + "  |  Rechnungsnummer: " + data["document_number"])[:115]

    def decorate(canvas, document):
        canvas.saveState()
        canvas.setStrokeColor(LINE)
        canvas.setLineWidth(1)
        canvas.line(20 * mm, 14 * mm, 190 * mm, 14 * mm)
        canvas.setFont("Helvetica", 7)
        canvas.setFillColor(MUTED)
        canvas.drawString(20 * mm, 9.5 * mm, footer)
        canvas.drawRightString(190 * mm, 9.5 * mm, f"Seite {document.page}")
        canvas.restoreState()

    output = io.BytesIO()
    document = SimpleDocTemplate(output, pagesize=A4, leftMargin=20 * mm, rightMargin=20 * mm,
                                 topMargin=18 * mm, bottomMargin=20 * mm,
                                 title="RECHNUNG " + data["document_number"],
                                 author=data["company_name"])
    document.build(story, onFirstPage=decorate, onLaterPages=decorate)
    return output.getvalue()


def median_microseconds(runs):
    build_invoice(INVOICE)  # warm-up: font metrics and module caches
    times = []
    for _ in range(runs):
        start = time.process_time()
        build_invoice(INVOICE)
        times.append((time.process_time() - start) * 1e6)
    return statistics.median(times)


def ours_median_microseconds(binary):
    result = subprocess.run(
        [binary, "--benchmark_filter=BM_OnePageInvoice", "--benchmark_format=json",
         "--benchmark_report_aggregates_only=true"],
        check=True, capture_output=True, text=True)
    for entry in json.loads(result.stdout)["benchmarks"]:
        if entry.get("aggregate_name") == "median":
            scale = {"us": 1, "ms": 1000, "ns": 0.001}[entry["time_unit"]]
            return entry["cpu_time"] * scale
    raise RuntimeError("no median in the benchmark output")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=200)
    parser.add_argument("--ours", help="path of the pdf_bench binary")
    parser.add_argument("--write", help="also write one invoice to this file")
    arguments = parser.parse_args()
    if arguments.write:
        with open(arguments.write, "wb") as file:
            file.write(build_invoice(INVOICE))
    reference = median_microseconds(arguments.runs)
    reference_bytes = len(build_invoice(INVOICE))
    print(f"ReportLab one-page invoice: median {reference:.0f} us CPU over {arguments.runs} runs, "
          f"{reference_bytes} bytes")
    if arguments.ours:
        ours = ours_median_microseconds(arguments.ours)
        print(f"Kontavia one-page invoice:  median {ours:.0f} us CPU")
        print(f"ratio ours / reference: {ours / reference:.2f}")


if __name__ == "__main__":
    main()
