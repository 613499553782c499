// The one API client: JSON requests to /api/, German error messages, PDF downloads as blobs,
// and the return to sign-in when the session has ended (any 401 of a call that needs a user).

export class ApiError extends Error {
  constructor(message, status) {
    super(message);
    this.name = "ApiError";
    this.status = status;
  }
}

const UNREACHABLE = "Der Kontavia-Server ist nicht erreichbar. Bitte prüfen Sie, ob Kontavia läuft, und versuchen Sie es erneut.";
const UNEXPECTED = "Die Antwort des Servers konnte nicht gelesen werden.";

let onUnauthorized = () => {};

// app.js registers what happens when a session ends: the sign-in screen, then back.
export function setUnauthorizedHandler(handler) {
  onUnauthorized = handler;
}

function url(path, query) {
  const target = new URL(path, window.location.origin);
  for (const [key, value] of Object.entries(query ?? {})) {
    if (value !== undefined && value !== null && value !== "") target.searchParams.set(key, value);
  }
  return target.pathname + target.search;
}

async function send(method, path, { body, query, publicRoute = false } = {}) {
  const init = { method, headers: { Accept: "application/json, application/pdf" }, credentials: "same-origin" };
  if (method === "POST" || method === "PUT") {
    init.headers["Content-Type"] = "application/json";
    init.body = JSON.stringify(body ?? {});
  }
  let answer;
  try {
    answer = await fetch(url(path, query), init);
  } catch {
    throw new ApiError(UNREACHABLE, 0);
  }
  if (!answer.ok) {
    let message = UNEXPECTED;
    try {
      const payload = await answer.json();
      if (payload && typeof payload.error === "string") message = payload.error;
    } catch {
      if (answer.status >= 500) message = "Interner Serverfehler.";
    }
    const error = new ApiError(message, answer.status);
    if (answer.status === 401 && !publicRoute) onUnauthorized(error);
    throw error;
  }
  return answer;
}

async function json(method, path, options) {
  const answer = await send(method, path, options);
  try {
    return await answer.json();
  } catch {
    throw new ApiError(UNEXPECTED, answer.status);
  }
}

export const api = {
  get: (path, query) => json("GET", path, { query }),
  post: (path, body) => json("POST", path, { body }),
  put: (path, body) => json("PUT", path, { body }),
  del: (path) => json("DELETE", path),
  // Sign-in routes: a 401 there is a wrong password, not an ended session.
  publicGet: (path) => json("GET", path, { publicRoute: true }),
  publicPost: (path, body) => json("POST", path, { body, publicRoute: true }),
  // A PDF (or other file) as a Blob with the server's file name, by GET or by POST.
  async file(path, { method = "GET", body } = {}) {
    const answer = await send(method, path, { body });
    const blob = await answer.blob();
    const disposition = answer.headers.get("Content-Disposition") ?? "";
    const match = /filename\*?=(?:UTF-8'')?"?([^";]+)"?/i.exec(disposition);
    return { blob, filename: match ? decodeURIComponent(match[1]) : "" };
  },
};

// Configuration of the server (tax rates, version), read once.
let configPromise = null;
export function serverConfig() {
  configPromise ??= api.publicGet("/api/config").catch((error) => {
    configPromise = null;
    throw error;
  });
  return configPromise;
}
