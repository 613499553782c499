// PDF viewer: loads a PDF from the API as a blob and shows it in the browser's own viewer inside
// a dialog, with a download link and a link that opens it in a new tab.
import { h } from "./dom.js";
import { api } from "./api.js";
import { openDialog } from "./dialogs.js";
import { alertRegion } from "./forms.js";

// load: async () → {blob, filename}; by default a GET of path.
export function showPdf({ title, path, load, fallbackName = "Dokument.pdf" }) {
  let objectUrl = null;
  const alert = alertRegion();
  const status = h("p", { class: "muted", role: "status" }, "PDF wird geladen …");
  const frameHolder = h("div", { class: "pdf-frame" });
  const links = h("div", { class: "actions", hidden: true });
  openDialog({
    title,
    wide: true,
    onClose: () => { if (objectUrl) URL.revokeObjectURL(objectUrl); },
    content: h("div", {}, alert.node, status, links, frameHolder),
  });
  (load ?? (() => api.file(path)))().then(({ blob, filename }) => {
    if (!frameHolder.isConnected) return;
    objectUrl = URL.createObjectURL(new Blob([blob], { type: "application/pdf" }));
    const name = filename || fallbackName;
    status.textContent = name;
    links.append(
      h("a", { class: "button secondary", href: objectUrl, download: name }, "Herunterladen"),
      h("a", { class: "button secondary", href: objectUrl, target: "_blank", rel: "noopener" }, "In neuem Tab öffnen"));
    links.hidden = false;
    frameHolder.append(h("iframe", { src: objectUrl, title: `PDF: ${name}` }));
  }).catch((error) => {
    status.hidden = true;
    alert.show(error.message);
  });
}
