// Data tables: sortable column headers, an empty state, a footer with sums, and paging for long
// lists (the first rows at once, more on request), so that lists of many thousand rows stay fast.
import { h, replace } from "./dom.js";

const collator = new Intl.Collator("de-DE", { numeric: true, sensitivity: "base" });

function compare(a, b) {
  if (typeof a === "number" && typeof b === "number") return a - b;
  return collator.compare(String(a ?? ""), String(b ?? ""));
}

// columns: [{label, value(row) → text or node, sort(row) → comparable (optional),
//            numeric (right-aligned), className, actions (the row's buttons: kept in view when
//            the table scrolls sideways; a column labelled "Aktionen" is one)}]
// options: caption (for screen readers), empty (German empty-state text), footer(rows) → cells
//          [{content, colspan, numeric}] (or a list of such rows), pageSize, extraRows(row) → further <tr> after a row,
//          initialSort {index, direction}.
export function dataTable(columns, { caption, empty, footer, pageSize = 200, extraRows, initialSort } = {}) {
  let rows = [];
  let sorted = [];
  let shown = pageSize;
  let sort = initialSort ?? null;

  const isActions = (column) => column.actions ?? column.label === "Aktionen";
  const headCells = columns.map((column, index) => {
    const th = h("th", { scope: "col", class: [column.numeric ? "num" : null, isActions(column) ? "actions-cell" : null] });
    if (column.sort) {
      const button = h("button", { type: "button", class: "sort", onclick: () => toggleSort(index) }, column.label);
      th.append(button);
    } else {
      th.textContent = column.label;
    }
    return th;
  });
  const tbody = h("tbody");
  const tfoot = h("tfoot");
  const table = h("table", { class: "data" },
    caption ? h("caption", { class: "visually-hidden" }, caption) : null,
    h("thead", {}, h("tr", {}, headCells)), tbody, tfoot);
  const emptyNode = h("p", { class: "empty", hidden: true }, empty ?? "Keine Einträge vorhanden.");
  const moreStatus = h("span", { class: "muted" });
  const moreButton = h("button", { type: "button", class: "secondary", onclick: () => { shown += pageSize; render(); } },
    "Weitere anzeigen");
  const more = h("div", { class: "table-more", hidden: true }, moreStatus, moreButton);
  const scroller = h("div", { class: "table-scroll", tabindex: "0" }, table);
  const node = h("div", { class: "table-block" }, scroller, emptyNode, more);

  function toggleSort(index) {
    const direction = sort?.index === index && sort.direction === "ascending" ? "descending" : "ascending";
    sort = { index, direction };
    applySort();
    render();
  }

  function applySort() {
    sorted = rows.slice();
    if (sort && columns[sort.index]?.sort) {
      const key = columns[sort.index].sort;
      const factor = sort.direction === "ascending" ? 1 : -1;
      sorted.sort((a, b) => factor * compare(key(a), key(b)));
    }
    headCells.forEach((th, index) => {
      if (sort?.index === index) th.setAttribute("aria-sort", sort.direction);
      else th.removeAttribute("aria-sort");
    });
  }

  function cell(column, row) {
    const content = column.value(row);
    return h("td", { class: [column.numeric ? "num" : null, column.className, isActions(column) ? "actions-cell" : null] }, content);
  }

  function render() {
    const visible = sorted.slice(0, shown);
    const fragment = document.createDocumentFragment();
    for (const row of visible) {
      fragment.append(h("tr", {}, columns.map((column) => cell(column, row))));
      if (extraRows) fragment.append(...extraRows(row));
    }
    replace(tbody, fragment);
    const isEmpty = rows.length === 0;
    scroller.hidden = isEmpty;
    emptyNode.hidden = !isEmpty;
    if (footer && !isEmpty) {
      const cells = footer(rows);
      const footRows = Array.isArray(cells[0]) ? cells : [cells];
      replace(tfoot, footRows.map((footRow) => h("tr", {}, footRow.map((footCell) =>
        h("td", { colspan: footCell.colspan ?? 1, class: footCell.numeric ? "num" : null }, footCell.content)))));
    } else {
      tfoot.replaceChildren();
    }
    more.hidden = sorted.length <= shown;
    moreStatus.textContent = `${visible.length.toLocaleString("de-DE")} von ${sorted.length.toLocaleString("de-DE")} angezeigt`;
  }

  return {
    node,
    // New rows (already filtered by the screen); paging starts again at the first page.
    update(newRows) {
      rows = newRows;
      shown = pageSize;
      applySort();
      render();
    },
  };
}

// True when the lower-cased filter text occurs in one of the values (filter boxes of lists).
export function matchesText(text, ...values) {
  if (!text) return true;
  return values.some((value) => String(value ?? "").toLocaleLowerCase("de-DE").includes(text));
}
