// Modal dialogs: a labelled <dialog> that keeps the focus inside, closes with Escape or its close
// button, and gives the focus back to where it came from. Also the yes/no confirmation.
import { h, uid } from "./dom.js";

// The close functions of the dialogs now open.
const openDialogs = new Set();

const FOCUSABLE = "a[href], button:not([disabled]), input:not([disabled]):not([type=hidden]), select:not([disabled]), textarea:not([disabled]), iframe, [tabindex]:not([tabindex='-1'])";

// content: a node, or a function (close) → node. Returns {dialog, close}.
export function openDialog({ title, content, wide = false, onClose }) {
  const opener = document.activeElement;
  const titleId = uid("dlg");
  let closed = false;
  const closeButton = h("button", { type: "button", class: "icon-button dialog-close", "aria-label": "Dialog schließen" }, "×");
  const dialog = h("dialog", { class: ["dialog", wide ? "dialog-wide" : null], "aria-labelledby": titleId },
    h("div", { class: "dialog-head" }, h("h2", { id: titleId }, title), closeButton));

  function close(result) {
    if (closed) return;
    closed = true;
    openDialogs.delete(close);
    if (dialog.open) dialog.close();
    dialog.remove();
    if (opener && opener.isConnected && typeof opener.focus === "function") opener.focus();
    onClose?.(result);
  }

  const body = typeof content === "function" ? content(close) : content;
  dialog.append(h("div", { class: "dialog-body" }, body));
  closeButton.addEventListener("click", () => close());
  dialog.addEventListener("cancel", (event) => { event.preventDefault(); close(); });
  dialog.addEventListener("keydown", (event) => {
    if (event.key !== "Tab") return;
    const items = [...dialog.querySelectorAll(FOCUSABLE)].filter((item) => item.offsetParent !== null || item === document.activeElement);
    if (items.length === 0) return;
    const first = items[0];
    const last = items[items.length - 1];
    if (event.shiftKey && document.activeElement === first) { event.preventDefault(); last.focus(); }
    else if (!event.shiftKey && document.activeElement === last) { event.preventDefault(); first.focus(); }
  });
  document.body.append(dialog);
  openDialogs.add(close);
  dialog.showModal();
  const autofocus = dialog.querySelector("[autofocus]") ?? dialog.querySelector(".dialog-body " + FOCUSABLE);
  (autofocus ?? closeButton).focus();
  return { dialog, close };
}

// Closes every open dialog: a new screen (back button, changed address) starts without one.
export function closeAllDialogs() {
  for (const close of [...openDialogs]) close();
}

// Asks a yes/no question; resolves true when confirmed.
export function confirmDialog({ title, message, confirmLabel = "Bestätigen", danger = false }) {
  return new Promise((resolve) => {
    openDialog({
      title,
      onClose: (result) => resolve(result === true),
      content: (close) => h("div", {},
        h("p", {}, message),
        h("div", { class: "actions" },
          h("button", { type: "button", class: danger ? "danger" : "primary", onclick: () => close(true) }, confirmLabel),
          h("button", { type: "button", class: "secondary", autofocus: true, onclick: () => close(false) }, "Abbrechen"))),
    });
  });
}

// Asks before a booking, which cannot be undone: a short summary (facts as [label, value]
// pairs, and the booking lines {account_code, account_name, debit, credit} as texts) and the
// explicit button that books. "Abbrechen" holds the focus, so Enter alone never books.
// Resolves true when the booking button was clicked.
export function confirmBooking({ title, facts = [], lines = [], confirmLabel, note }) {
  return new Promise((resolve) => {
    openDialog({
      title,
      onClose: (result) => resolve(result === true),
      content: (close) => h("div", { class: "booking-confirmation" },
        h("dl", { class: "booking-facts" }, facts.map(([label, value]) =>
          h("div", {}, h("dt", {}, label), h("dd", {}, value)))),
        lines.length ? h("div", { class: "table-scroll", tabindex: "0" }, h("table", { class: "data compact" },
          h("caption", { class: "visually-hidden" }, "Buchungszeilen"),
          h("thead", {}, h("tr", {}, h("th", { scope: "col" }, "Konto"), h("th", { scope: "col", class: "num" }, "Soll"),
            h("th", { scope: "col", class: "num" }, "Haben"))),
          h("tbody", {}, lines.map((line) => h("tr", {},
            h("td", {}, `${line.account_code} ${line.account_name ?? ""}`.trim()),
            h("td", { class: "num" }, line.debit ?? ""), h("td", { class: "num" }, line.credit ?? "")))))) : null,
        h("p", { class: "muted" }, note ?? "Gebuchte Vorgänge können nicht geändert oder gelöscht werden."),
        h("div", { class: "actions" },
          h("button", { type: "button", class: "primary", onclick: () => close(true) }, confirmLabel),
          h("button", { type: "button", class: "secondary", autofocus: true, onclick: () => close(false) }, "Abbrechen"))),
    });
  });
}
