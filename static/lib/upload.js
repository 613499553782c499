// File upload: reads a chosen file as strict Base64 (no line breaks), as the API expects inside
// its JSON bodies, reporting the progress of reading large files.

export const MAX_PDF_BYTES = 10 * 1024 * 1024;
export const MAX_XML_BYTES = 10 * 1024 * 1024;

// Resolves with the file's content as Base64 text. onProgress(fraction) is called while reading.
export function readAsBase64(file, onProgress) {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.addEventListener("progress", (event) => {
      if (event.lengthComputable && onProgress) onProgress(event.loaded / event.total);
    });
    reader.addEventListener("error", () => reject(new Error("Die Datei konnte nicht gelesen werden.")));
    reader.addEventListener("load", () => {
      const text = String(reader.result);
      resolve(text.slice(text.indexOf(",") + 1));
    });
    reader.readAsDataURL(file);
  });
}

// Checks a chosen PDF before it is sent; returns a German message or null. kind names the file
// in the message ("Beleg", "Arbeitsvertrag", …).
export function pdfProblem(file, kind = "Beleg") {
  if (!file) return "Bitte eine PDF-Datei auswählen.";
  if (!/\.pdf$/i.test(file.name)) return `Als ${kind} sind nur PDF-Dateien zulässig.`;
  if (file.size === 0) return "Die ausgewählte Datei ist leer.";
  if (file.size > MAX_PDF_BYTES) return "Die PDF-Datei darf höchstens 10 MB groß sein.";
  return null;
}

// Checks a chosen XML e-invoice before it is sent; returns a German message or null.
export function xmlProblem(file) {
  if (file.size === 0) return "Die ausgewählte Datei ist leer.";
  if (file.size > MAX_XML_BYTES) return "Die XML-Datei darf höchstens 10 MB groß sein.";
  return null;
}
