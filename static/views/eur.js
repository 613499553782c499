// EÜR: the cash-basis profit statement of a year line by line as the form "Anlage EÜR" asks for
// it (line, Kennzahl, label, amount), the sums and the surplus, the figures outside the profit,
// the VAT prepayments placed by the ten-day rule, the payments that could not be placed and the
// lines the books hold no data for; the PDF to copy from.
import { h } from "../lib/dom.js";
import { api } from "../lib/api.js";
import { formatMoney, formatDate } from "../lib/format.js";
import { showPdf } from "../lib/pdf.js";
import { pageHeader, loading, section, figure } from "./common.js";
import { chosenYear, bookedYears, yearSelect } from "./years.js";

const PATH = "/euer";

function lineRow(line, kind) {
  return h("tr", { class: kind ? `eur-${kind}` : null },
    h("td", {}, line.line == null ? "–" : String(line.line)),
    h("td", {}, line.code),
    h("th", { scope: "row" }, line.label),
    h("td", { class: ["num", line.amount_cents < 0 ? "negative" : null] }, formatMoney(line.amount_cents)));
}

function linesTable(statement) {
  const filled = (section) => statement.lines.filter((l) => l.section === section && l.amount_cents !== 0);
  const group = (label, lines, total) => h("tbody", {},
    h("tr", { class: "eur-section" }, h("th", { scope: "rowgroup", colspan: 4 }, label)),
    lines.length ? lines.map((l) => lineRow(l)) : h("tr", {}, h("td", { colspan: 4, class: "muted" }, "Keine Beträge in diesem Jahr.")),
    lineRow(total, "total"));
  return h("div", { class: "table-scroll", tabindex: "0" }, h("table", { class: "data eur" },
    h("caption", { class: "visually-hidden" }, `Anlage EÜR ${statement.year}, Werte in EUR`),
    h("thead", {}, h("tr", {}, h("th", { scope: "col" }, "Zeile"), h("th", { scope: "col" }, "Kz"),
      h("th", { scope: "col" }, "Bezeichnung"), h("th", { scope: "col", class: "num" }, "Betrag"))),
    group("Betriebseinnahmen", filled("income"), statement.income_total),
    group("Betriebsausgaben", filled("expense"), statement.expense_total),
    h("tbody", {}, h("tr", { class: "eur-result" }, h("td", {}), h("td", {}),
      h("th", { scope: "row" }, statement.result_cents < 0 ? "Verlust" : "Überschuss (Gewinn)"),
      h("td", { class: ["num", statement.result_cents < 0 ? "negative" : null] }, formatMoney(statement.result_cents))))));
}

function outsideProfit(statement) {
  const items = [
    `Kz ${statement.private_withdrawals.code} ${statement.private_withdrawals.label}: ${formatMoney(statement.private_withdrawals.amount_cents)}`,
    `Kz ${statement.private_deposits.code} ${statement.private_deposits.label}: ${formatMoney(statement.private_deposits.amount_cents)}`,
  ];
  if (statement.entertainment_non_deductible_cents) {
    items.push(`Kz 165 Bewirtungsaufwendungen, nicht abziehbarer Teil (30 %): ${formatMoney(statement.entertainment_non_deductible_cents)}`);
  }
  if (statement.asset_purchases_cents) {
    items.push(`Bezahlte Anschaffungen von Anlagevermögen (über die AfA laut Anlagenverzeichnis): ${formatMoney(statement.asset_purchases_cents)}`);
  }
  return h("ul", {}, items.map((text) => h("li", {}, text)));
}

function tenDayRule(statement) {
  if (!statement.ten_day_payments.length) {
    return h("p", { class: "muted" }, "Keine Umsatzsteuer-Vorauszahlung in den ersten zehn Januartagen.");
  }
  return h("ul", {}, statement.ten_day_payments.map((p) => h("li", {},
    `Vorauszahlung vom ${formatDate(p.entry_date)} (${p.reference}), ${formatMoney(p.amount_cents)}: dem Jahr ${p.assigned_year} zugerechnet`)));
}

function unassigned(statement) {
  if (!statement.unassigned.length) return null;
  return section("Nicht zugeordnete Zahlungen",
    h("p", { class: "muted" }, "Diese Zahlungen über Bank oder Kasse laufen über Konten, die keiner Zeile der Anlage EÜR entsprechen (z. B. Darlehen, Forderungen). Bitte prüfen."),
    h("ul", {}, statement.unassigned.map((u) => h("li", {}, `Konto ${u.account_code} ${u.account_name}: ${formatMoney(u.amount_cents)}`))));
}

export async function page(root, { query }) {
  const year = chosenYear(query);
  const body = h("div", {}, loading());
  const pdfButton = h("button", { type: "button", class: "secondary", onclick: () => showPdf({
    title: `EÜR ${year}`, path: `/api/eur.pdf?year=${year}`, fallbackName: `EUER-${year}.pdf` }) }, "PDF anzeigen");
  root.append(pageHeader("EÜR", { subtitle: "Einnahmen-Überschuss-Rechnung nach § 4 Abs. 3 EStG: Zeile für Zeile zur Anlage EÜR.", actions: [pdfButton] }), body);
  const [statement, years] = await Promise.all([api.get("/api/eur", { year }), bookedYears()]);
  const tone = (cents) => (cents < 0 ? "negative" : "positive");
  body.replaceChildren(...[
    h("div", { class: "toolbar" }, yearSelect(PATH, year, years)),
    statement.profit_method === "cash_basis" ? null : h("p", { class: "notice", role: "note" },
      "Im Profil ist als Gewinnermittlung die Bilanzierung eingestellt. Die EÜR dient hier nur zur Ansicht; die Einstellung ändern Sie unter Einstellungen."),
    h("section", { class: "figures", "aria-label": `Jahreswerte ${year}` },
      figure("Betriebseinnahmen", formatMoney(statement.income_total.amount_cents)),
      figure("Betriebsausgaben", formatMoney(statement.expense_total.amount_cents)),
      figure(statement.result_cents < 0 ? "Verlust" : "Überschuss", formatMoney(statement.result_cents), { tone: tone(statement.result_cents) })),
    section(`Anlage EÜR ${year}`,
      h("p", { class: "muted" }, `Zeilen und Kennzahlen der ${statement.form_source}. Einnahmen und Ausgaben nach dem Tag der Zahlung (§ 11 EStG); Abschreibungen aus dem Anlagenverzeichnis.`),
      linesTable(statement)),
    section("Außerhalb des Gewinns", outsideProfit(statement)),
    section("Zehn-Tage-Regel", h("p", { class: "muted" },
      "Umsatzsteuer-Vorauszahlungen, die vom 1. bis 10. Januar gezahlt werden, gehören zum Vorjahr (§ 11 Abs. 2 Satz 2 EStG; fällig am 10. Januar, ohne Dauerfristverlängerung)."),
      tenDayRule(statement)),
    unassigned(statement),
    section("Nicht aus der Buchführung ausgefüllt",
      h("p", { class: "muted" }, "Für diese Zeilen führt Kontavia keine Daten; bitte bei Bedarf selbst eintragen."),
      h("ul", {}, statement.open_lines.map((l) => h("li", {}, `Zeile ${l.line ?? "–"} (Kz ${l.code}) ${l.label}`)))),
  ].filter(Boolean));
}
