// Downloads of generated files (CSV and PDF exports, reports): the file comes from the API as a
// Blob and is saved under the server's file name through a temporary link.
import { h } from "./dom.js";
import { api } from "./api.js";

// Fetches path and hands the file to the browser's download; resolves with the file name used.
export async function downloadFile(path, fallbackName) {
  const { blob, filename } = await api.file(path);
  const name = filename || fallbackName;
  const objectUrl = URL.createObjectURL(blob);
  const link = h("a", { href: objectUrl, download: name, hidden: true });
  document.body.append(link);
  link.click();
  link.remove();
  // The browser has taken the file once the click ran; the URL can go after a moment.
  setTimeout(() => URL.revokeObjectURL(objectUrl), 10000);
  return name;
}
