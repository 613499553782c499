// State shared by the shell and the screens: the signed-in user, navigation between hash routes
// and a one-time notice ("Rechnung … wurde gebucht.") shown on the next screen.

export const session = { user: null, needsSetup: false };

let pendingNotice = null;

// "#/rechnungen?art=ausgang" from a path and query values; empty values are left out.
export function hashFor(path, query = {}) {
  const params = new URLSearchParams();
  for (const [key, value] of Object.entries(query)) {
    if (value !== undefined && value !== null && value !== "") params.set(key, value);
  }
  const search = params.toString();
  return `#${path}${search ? `?${search}` : ""}`;
}

export function navigate(path, query) {
  const target = hashFor(path, query);
  if (window.location.hash === target) window.dispatchEvent(new HashChangeEvent("hashchange"));
  else window.location.hash = target;
}

// Changes the query of the current screen (filters) without a new history entry or re-render.
export function replaceQuery(path, query) {
  history.replaceState(null, "", hashFor(path, query));
}

// notice: {message, action?: {label, onclick}}
export function setNotice(notice) {
  pendingNotice = notice;
}

export function takeNotice() {
  const notice = pendingNotice;
  pendingNotice = null;
  return notice;
}

const userListeners = [];

// Replaces the signed-in user's record (after a profile change) and updates the header.
export function setUser(user) {
  session.user = user;
  for (const listener of userListeners) listener(user);
}

export function onUserChange(listener) {
  userListeners.push(listener);
}
