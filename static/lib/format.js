// Formatting and parsing of money, dates, percentages and quantities for German users.
// Money is carried in whole cents (integers) everywhere; amounts typed by users are parsed
// exactly from their text, never through binary floating point.

const moneyFormat = new Intl.NumberFormat("de-DE", { style: "currency", currency: "EUR" });
const numberFormat = new Intl.NumberFormat("de-DE", { maximumFractionDigits: 3 });
const plainMoneyFormat = new Intl.NumberFormat("de-DE", { minimumFractionDigits: 2, maximumFractionDigits: 2 });

// 123456 → "1.234,56 €"
export function formatMoney(cents) {
  return moneyFormat.format(Number(cents ?? 0) / 100);
}

// 123456 → "1.234,56": amounts in report tables headed "Werte in EUR", and amount inputs.
export function formatAmount(cents) {
  return plainMoneyFormat.format(Number(cents ?? 0) / 100);
}

export function formatAmountInput(cents) {
  return formatAmount(cents);
}

// Reads "1.234,56", "1234,56", "1234.56", "1234" or "1.234" into a decimal text with a point and
// the digits typed ("1234.56"), or null when the text is no amount. When both marks occur, the
// last one is the decimal mark. A lone point between groups of three digits that does not start
// with 0 separates thousands ("1.234" is 1234, as German users write it; "0.125" stays 0.125);
// any other lone point or comma is the decimal mark.
export function parseAmount(text) {
  let value = String(text ?? "").trim().replace(/\s|€|EUR/gi, "");
  if (!value) return null;
  let negative = false;
  if (value.startsWith("-")) { negative = true; value = value.slice(1); }
  let intPart;
  let fracPart = "";
  const comma = value.lastIndexOf(",");
  const point = value.lastIndexOf(".");
  if (comma >= 0 && point >= 0) {
    const decimalMark = comma > point ? "," : ".";
    const groupMark = decimalMark === "," ? "." : ",";
    const [whole, frac, ...rest] = value.split(decimalMark);
    if (rest.length) return null;
    if (!/^[1-9]\d{0,2}([.,]\d{3})*$/.test(whole) && !/^\d+$/.test(whole)) return null;
    intPart = whole.split(groupMark).join("");
    fracPart = frac;
  } else if (comma >= 0 || point >= 0) {
    const mark = comma >= 0 ? "," : ".";
    const parts = value.split(mark);
    if (parts.length > 2) {
      if (!/^[1-9]\d{0,2}$/.test(parts[0]) || !parts.slice(1).every((p) => /^\d{3}$/.test(p))) return null;
      intPart = parts.join("");
    } else if (mark === "." && /^[1-9]\d{0,2}$/.test(parts[0]) && /^\d{3}$/.test(parts[1])) {
      intPart = parts.join("");
    } else {
      [intPart, fracPart] = parts;
    }
  } else {
    intPart = value;
  }
  if (intPart === "") intPart = "0";
  if (!/^\d+$/.test(intPart) || !/^\d*$/.test(fracPart)) return null;
  const canonical = fracPart ? `${intPart}.${fracPart}` : intPart;
  return negative ? `-${canonical}` : canonical;
}

// Decimal text → BigInt of units of 10^-scale, rounded half away from zero; null when invalid.
export function decimalToScaled(text, scale) {
  const match = /^(-?)(\d+)(?:\.(\d*))?$/.exec(String(text ?? ""));
  if (!match) return null;
  const [, sign, whole, frac = ""] = match;
  const padded = (frac + "0".repeat(scale + 1)).slice(0, scale + 1);
  let units = BigInt(whole + padded.slice(0, scale));
  if (Number(padded[scale]) >= 5) units += 1n;
  return sign ? -units : units;
}

// Amount text as typed → cents (Number) or null.
export function amountToCents(text) {
  const parsed = parseAmount(text);
  if (parsed === null) return null;
  const cents = decimalToScaled(parsed, 2);
  return cents === null ? null : Number(cents);
}

// Division of positive BigInts rounded half away from zero.
export function divideRounded(numerator, denominator) {
  const negative = (numerator < 0n) !== (denominator < 0n);
  const n = numerator < 0n ? -numerator : numerator;
  const d = denominator < 0n ? -denominator : denominator;
  const q = (2n * n + d) / (2n * d);
  return negative ? -q : q;
}

// Tax in cents on a net amount at a whole-percent rate, halves away from zero.
export function taxCents(netCents, rate) {
  return Number(divideRounded(BigInt(netCents) * BigInt(rate), 100n));
}

// "2025-03-05" → "05.03.2025"; other text is shown unchanged.
export function formatDate(iso) {
  const match = /^(\d{4})-(\d{2})-(\d{2})/.exec(String(iso ?? ""));
  return match ? `${match[3]}.${match[2]}.${match[1]}` : String(iso ?? "");
}

// "2025-03-05T09:15:00+00:00" → "05.03.2025, 10:15" in the local time zone.
export function formatTimestamp(iso) {
  const date = new Date(iso);
  if (Number.isNaN(date.getTime())) return String(iso ?? "");
  return date.toLocaleString("de-DE", { dateStyle: "medium", timeStyle: "short" });
}

// Today's local date as YYYY-MM-DD, optionally shifted by a number of days.
export function todayIso(offsetDays = 0) {
  const date = new Date();
  date.setDate(date.getDate() + offsetDays);
  const pad = (n) => String(n).padStart(2, "0");
  return `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
}

export function formatPercent(rate) {
  return `${numberFormat.format(Number(rate ?? 0))} %`;
}

// Basis points (10000 = 100 %) → "33,33 %".
export function formatBasisPoints(basisPoints) {
  return `${plainMoneyFormat.format(Number(basisPoints ?? 0) / 100)} %`;
}

// Minutes → hours with two decimals: 450 → "7,50 Std.".
export function formatMinutes(minutes) {
  return `${plainMoneyFormat.format(Number(minutes ?? 0) / 60)} Std.`;
}

export function formatNumber(value) {
  return numberFormat.format(Number(value ?? 0));
}

// File sizes: 2048 → "2 KB".
export function formatBytes(bytes) {
  const value = Number(bytes ?? 0);
  if (value < 1024) return `${value} Byte`;
  if (value < 1024 * 1024) return `${numberFormat.format(Math.round(value / 102.4) / 10)} KB`;
  return `${numberFormat.format(Math.round(value / (1024 * 102.4)) / 10)} MB`;
}

// Quantity text as typed ("1,5", "2", "0.25") → thousandths (BigInt) or null; more than three
// decimals is refused rather than rounded, as the server does.
export function quantityToMillis(text) {
  const parsed = parseAmount(text);
  if (parsed === null || parsed.startsWith("-")) return null;
  const frac = parsed.split(".")[1] ?? "";
  if (frac.replace(/0+$/, "").length > 3) return null;
  return decimalToScaled(parsed, 3);
}

// 123456 → "1234.56": the decimal text the API reads, built from the digits, not from a float.
export function centsToDecimal(cents) {
  const value = BigInt(cents);
  const digits = (value < 0n ? -value : value).toString().padStart(3, "0");
  return `${value < 0n ? "-" : ""}${digits.slice(0, -2)}.${digits.slice(-2)}`;
}

// Thousandths (BigInt or number) → decimal text with a point, trailing zeros dropped: 1500 → "1.5".
export function millisToDecimal(millis) {
  const digits = BigInt(millis).toString().padStart(4, "0");
  const frac = digits.slice(-3).replace(/0+$/, "");
  return frac ? `${digits.slice(0, -3)}.${frac}` : digits.slice(0, -3);
}

// Thousandths → German quantity text: 1500 → "1,5".
export function formatQuantity(millis) {
  return millisToDecimal(millis).replace(".", ",");
}
