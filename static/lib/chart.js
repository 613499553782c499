// SVG bar chart of monthly income and expenses: two bars per month, a value axis in euros,
// month labels, and a text description for screen readers.
import { svg, uid } from "./dom.js";
import { formatMoney } from "./format.js";

const WIDTH = 760;
const HEIGHT = 280;
const MARGIN = { top: 16, right: 12, bottom: 36, left: 84 };

// A round step for the axis: 1, 2 or 5 times a power of ten, giving at most about five lines.
function niceStep(maximum) {
  const raw = maximum / 5;
  const power = 10 ** Math.floor(Math.log10(raw));
  return [1, 2, 5, 10].map((factor) => factor * power).find((step) => step >= raw);
}

// months: [{label, income_cents, expense_cents}]
export function incomeExpenseChart(months, { title = "Erlöse und Aufwendungen je Monat" } = {}) {
  const titleId = uid("chart");
  const descId = uid("chart");
  const largest = Math.max(0, ...months.flatMap((month) => [month.income_cents, month.expense_cents]));
  const step = largest > 0 ? niceStep(largest) : 100000;
  const top = Math.max(step, Math.ceil(largest / step) * step);
  const plotWidth = WIDTH - MARGIN.left - MARGIN.right;
  const plotHeight = HEIGHT - MARGIN.top - MARGIN.bottom;
  const y = (cents) => MARGIN.top + plotHeight - (Math.max(0, cents) / top) * plotHeight;
  const slot = plotWidth / Math.max(1, months.length);
  const bar = Math.min(22, slot * 0.32);

  const gridLines = [];
  for (let value = 0; value <= top; value += step) {
    gridLines.push(
      svg("line", { x1: MARGIN.left, x2: WIDTH - MARGIN.right, y1: y(value), y2: y(value), class: value === 0 ? "axis" : "grid" }),
      svg("text", { x: MARGIN.left - 8, y: y(value) + 4, "text-anchor": "end", class: "tick" },
        formatMoney(value).replace(",00", "")));
  }
  const bars = months.map((month, index) => {
    const x = MARGIN.left + slot * index + slot / 2;
    return svg("g", {},
      svg("rect", { x: x - bar - 1, y: y(month.income_cents), width: bar, height: y(0) - y(month.income_cents), class: "bar-income" },
        svg("title", {}, `${month.label}: Erlöse ${formatMoney(month.income_cents)}`)),
      svg("rect", { x: x + 1, y: y(month.expense_cents), width: bar, height: y(0) - y(month.expense_cents), class: "bar-expense" },
        svg("title", {}, `${month.label}: Aufwendungen ${formatMoney(month.expense_cents)}`)),
      svg("text", { x, y: HEIGHT - MARGIN.bottom + 18, "text-anchor": "middle", class: "tick" }, month.label));
  });
  const description = months
    .map((month) => `${month.label}: Erlöse ${formatMoney(month.income_cents)}, Aufwendungen ${formatMoney(month.expense_cents)}`)
    .join("; ");
  return svg("svg", { viewBox: `0 0 ${WIDTH} ${HEIGHT}`, class: "chart", role: "img", "aria-labelledby": `${titleId} ${descId}` },
    svg("title", { id: titleId }, title),
    svg("desc", { id: descId }, description),
    gridLines, bars);
}
