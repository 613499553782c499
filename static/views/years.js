// The fiscal-year choice of the year-end and report screens: the years that have bookings (as
// the annual closing lists them), the current year and the chosen one, newest first. The chosen
// year stays in the address (?jahr=2025), so reload and the back button keep it.
import { h, uid } from "../lib/dom.js";
import { api } from "../lib/api.js";
import { navigate } from "../lib/shell.js";

export function currentYear() {
  return new Date().getFullYear();
}

// The year asked for in the address, or the current year.
export function chosenYear(query) {
  const text = query.get("jahr") ?? "";
  return /^\d{4}$/.test(text) ? Number(text) : currentYear();
}

// Years with bookings, newest first.
export async function bookedYears() {
  const closing = await api.get("/api/annual-closing", { year: currentYear() });
  return closing.available_years ?? [];
}

// A labelled select; choosing a year shows the screen at path for that year.
export function yearSelect(path, year, years) {
  const choices = [...new Set([...years, currentYear(), year])].sort((a, b) => b - a);
  const select = h("select", { id: uid("jahr") },
    choices.map((value) => h("option", { value }, String(value))));
  select.value = String(year);
  select.addEventListener("change", () => navigate(path, { jahr: select.value }));
  return h("div", { class: "field year-choice" }, h("label", { for: select.id }, "Geschäftsjahr"), select);
}
