// The money, quantity and date helpers of the front-end, run directly in Node: amounts as German
// users type them become exact cents, and cents become "1.234,56 €".
import { test } from "node:test";
import assert from "node:assert/strict";
import { amountToCents, centsToDecimal, formatMoney, formatAmountInput, quantityToMillis, millisToDecimal,
  divideRounded, taxCents, formatDate } from "../../static/lib/format.js";

test("amount inputs in German and plain notation", () => {
  const cases = [
    ["1.234,56", 123456], ["1234,56", 123456], ["1234.56", 123456], ["1.234", 123400], ["12.345.678,9", 1234567890],
    ["1,234.56", 123456], ["0,125", 13], ["0.125", 13], ["10,005", 1001], ["12,5", 1250], [" 99 € ", 9900], [",5", 50],
    ["1234", 123400], ["0", 0], ["-5", -500],
    ["", null], ["abc", null], ["12,3,4", null], ["1.23.4", null], ["1,234,5", null], ["1.234,567.8", null], ["1e5", null],
  ];
  for (const [text, cents] of cases) assert.equal(amountToCents(text), cents, text);
});

test("cents to API text and to German money", () => {
  assert.equal(centsToDecimal(123456), "1234.56");
  assert.equal(centsToDecimal(5), "0.05");
  assert.equal(centsToDecimal(-120), "-1.20");
  assert.equal(formatMoney(123456).replace(/\s/g, " "), "1.234,56 €");
  assert.equal(formatAmountInput(59500), "595,00");
});

test("quantities in thousandths and half-up line totals", () => {
  assert.equal(quantityToMillis("1,5"), 1500n);
  assert.equal(quantityToMillis("0,001"), 1n);
  assert.equal(quantityToMillis("2,5000"), 2500n);
  assert.equal(quantityToMillis("0,0005"), null);
  assert.equal(millisToDecimal(1500n), "1.5");
  assert.equal(millisToDecimal(1000000000n), "1000000");
  assert.equal(divideRounded(1500n * 333n, 1000n), 500n); // 499.5 cents round up
  assert.equal(taxCents(273376, 19), 51941);
  assert.equal(taxCents(250, 7), 18); // 17.5 rounds up
  assert.equal(formatDate("2025-03-05"), "05.03.2025");
});
