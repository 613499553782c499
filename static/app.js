// Start-up of the Kontavia front-end: reads the session status, runs the hash router, builds the
// grouped navigation and the header with the user's name and the logout.
//
// Adding a screen:
//   1. Export an async function from a module in views/ (one module per area) that builds the
//      screen into the element it gets: `export async function myScreen(root, context)`, where
//      context holds {params, query, user}. Use views/common.js for the heading and lib/ for
//      the API client, forms, tables, dialogs, PDFs and charts.
//   2. Add one entry to ROUTES below: {path: "/anlagen", title: "Anlagen", render: assets.list,
//      nav: "Vermögen & Personal"}. `nav` names the navigation group; entries without `nav`
//      (such as "/anlagen/neu") are reachable by links only. ":name" in a path is a parameter.
//      A group that is not yet in NAV_GROUPS is added at the end of the navigation.
//   3. Add the screen to SCREENS in tests/e2e/accessibility.test.mjs and give its workflow a test
//      file of its own in tests/e2e/.
import { h, replace } from "./lib/dom.js";
import { api, setUnauthorizedHandler } from "./lib/api.js";
import { session, navigate, onUserChange } from "./lib/shell.js";
import { closeAllDialogs } from "./lib/dialogs.js";
import { errorBox } from "./views/common.js";
import * as auth from "./views/auth.js";
import * as dashboard from "./views/dashboard.js";
import * as invoices from "./views/invoices.js";
import * as invoiceForm from "./views/invoice-form.js";
import * as documents from "./views/documents.js";
import * as offers from "./views/offers.js";
import * as partners from "./views/partners.js";
import * as ledger from "./views/ledger.js";
import * as bookings from "./views/bookings.js";
import * as settings from "./views/settings.js";
import * as assets from "./views/assets.js";
import * as assetForm from "./views/asset-form.js";
import * as gwgPoolForm from "./views/gwg-pool-form.js";
import * as employees from "./views/employees.js";
import * as timeEntries from "./views/time-entries.js";
import * as loans from "./views/loans.js";
import * as annualClosing from "./views/annual-closing.js";
import * as bwa from "./views/bwa.js";
import * as eur from "./views/eur.js";
import * as calculations from "./views/calculations.js";
import * as dataExchange from "./views/data-exchange.js";
import * as bank from "./views/bank.js";
import * as taxes from "./views/taxes.js";
import * as taxReturns from "./views/tax-returns.js";
import * as openItems from "./views/open-items.js";

const NAV_GROUPS = ["Start", "Tagesgeschäft", "Buchhaltung", "Vermögen & Personal", "Auswertungen", "Steuern", "Verwaltung"];

const ROUTES = [
  { path: "/anmelden", title: "Anmelden", render: auth.login, public: true },
  { path: "/einrichten", title: "Ersteinrichtung", render: auth.setup, public: true },
  { path: "/registrieren", title: "Registrieren", render: auth.register, public: true },
  { path: "/uebersicht", title: "Übersicht", render: dashboard.overview, nav: "Start" },
  { path: "/rechnungen", title: "Rechnungen", render: invoices.list, nav: "Tagesgeschäft" },
  { path: "/rechnungen/neu/:typ", title: "Neue Rechnung", render: invoiceForm.newInvoice },
  { path: "/belege", title: "Belege", render: documents.list, nav: "Tagesgeschäft" },
  { path: "/angebote", title: "Angebote", render: offers.list, nav: "Tagesgeschäft" },
  { path: "/angebote/neu", title: "Neues Angebot", render: offers.newOffer },
  { path: "/geschaeftspartner", title: "Geschäftspartner", render: partners.list, nav: "Tagesgeschäft" },
  { path: "/bank", title: "Bank", render: bank.page, nav: "Tagesgeschäft" },
  { path: "/offene-posten", title: "Offene Posten", render: openItems.page, nav: "Tagesgeschäft" },
  { path: "/journal", title: "Journal", render: ledger.journal, nav: "Buchhaltung" },
  { path: "/konten", title: "Konten", render: ledger.accounts, nav: "Buchhaltung" },
  { path: "/buchungen", title: "Buchungen", render: bookings.page, nav: "Buchhaltung" },
  { path: "/eroeffnungsbilanz", title: "Eröffnungsbilanz", render: bookings.openingBalances },
  { path: "/anlagen", title: "Anlagen", render: assets.list, nav: "Vermögen & Personal" },
  { path: "/anlagen/neu", title: "Neue Anschaffung", render: assetForm.newAcquisition },
  { path: "/anlagen/sammelposten", title: "Sammelposten erfassen", render: gwgPoolForm.newPool },
  { path: "/personal", title: "Personal", render: employees.list, nav: "Vermögen & Personal" },
  { path: "/personal/neu", title: "Neuer Mitarbeiter", render: employees.form },
  { path: "/personal/:id", title: "Mitarbeiter bearbeiten", render: employees.form },
  { path: "/arbeitszeiten", title: "Arbeitszeiten", render: timeEntries.page, nav: "Vermögen & Personal" },
  { path: "/darlehen", title: "Darlehen", render: loans.list, nav: "Vermögen & Personal" },
  { path: "/summen-salden", title: "Summen- und Saldenliste", render: ledger.trialBalance, nav: "Auswertungen" },
  { path: "/guv", title: "GuV", render: ledger.profitLoss, nav: "Auswertungen" },
  { path: "/bwa", title: "BWA", render: bwa.page, nav: "Auswertungen" },
  { path: "/euer", title: "EÜR", render: eur.page, nav: "Auswertungen" },
  { path: "/kennzahlen", title: "Kennzahlen", render: calculations.page, nav: "Auswertungen" },
  { path: "/jahresabschluss", title: "Jahresabschluss", render: annualClosing.page, nav: "Auswertungen" },
  { path: "/steuern", title: "GoBD-Prüfung", render: taxes.page, nav: "Steuern" },
  { path: "/steuern/umsatzsteuer", title: "Umsatzsteuer-Voranmeldung", render: taxReturns.vatReturn, nav: "Steuern" },
  { path: "/steuern/datev", title: "DATEV-Export", render: taxReturns.datev, nav: "Steuern" },
  { path: "/daten", title: "Daten", render: dataExchange.page, nav: "Verwaltung" },
  { path: "/einstellungen", title: "Einstellungen", render: settings.page, nav: "Verwaltung" },
];

const HOME = "/uebersicht";
const RETURN_KEY = "kontavia.returnTo";
const main = document.getElementById("main");
const nav = document.getElementById("nav");
let generation = 0;

function parseHash() {
  const raw = window.location.hash.replace(/^#/, "");
  const [path, search = ""] = raw.split("?");
  return { path: path || "/", query: new URLSearchParams(search) };
}

function findRoute(path) {
  const segments = path.split("/").filter(Boolean);
  for (const route of ROUTES) {
    const pattern = route.path.split("/").filter(Boolean);
    if (pattern.length !== segments.length) continue;
    const params = {};
    const fits = pattern.every((part, index) => {
      if (part.startsWith(":")) { params[part.slice(1)] = decodeURIComponent(segments[index]); return true; }
      return part === segments[index];
    });
    if (fits) return { route, params };
  }
  return null;
}

function buildNav() {
  const groups = [...NAV_GROUPS];
  for (const route of ROUTES) if (route.nav && !groups.includes(route.nav)) groups.push(route.nav);
  replace(nav, groups.map((group) => {
    const items = ROUTES.filter((route) => route.nav === group);
    if (!items.length) return null;
    const headingId = `nav-${group.replace(/\W+/g, "-")}`;
    return h("div", { class: "nav-group" },
      h("p", { class: "nav-heading", id: headingId }, group),
      h("ul", { "aria-labelledby": headingId }, items.map((route) =>
        h("li", {}, h("a", { href: `#${route.path}`, dataset: { path: route.path } }, route.title)))));
  }));
}

function markCurrentNav(path) {
  for (const link of nav.querySelectorAll("a")) {
    const linkPath = link.dataset.path;
    const current = path === linkPath || path.startsWith(`${linkPath}/`);
    if (current) link.setAttribute("aria-current", "page");
    else link.removeAttribute("aria-current");
  }
}

const menuButton = document.getElementById("menu-button");

// Narrow screens: the navigation opens from the menu button and closes after a choice, with
// Escape, or when the focus leaves it.
function setMenu(open) {
  nav.classList.toggle("open", open);
  menuButton.setAttribute("aria-expanded", String(open));
}
menuButton.addEventListener("click", () => {
  const open = !nav.classList.contains("open");
  setMenu(open);
  if (open) nav.querySelector("a")?.focus();
});
nav.addEventListener("click", (event) => { if (event.target.closest("a")) setMenu(false); });
main.addEventListener("pointerdown", () => { if (nav.classList.contains("open")) setMenu(false); });
nav.addEventListener("keydown", (event) => {
  if (event.key === "Escape" && nav.classList.contains("open")) { setMenu(false); menuButton.focus(); }
});

function showSession() {
  const user = session.user;
  document.getElementById("session").hidden = !user;
  nav.hidden = !user;
  menuButton.hidden = !user;
  document.getElementById("session-name").textContent = user ? user.display_name || user.username : "";
  document.getElementById("session-company").textContent = user ? user.company_name : "";
}

async function loadStatus() {
  const status = await api.publicGet("/api/auth/status");
  session.user = status.user ?? null;
  session.needsSetup = Boolean(status.needs_setup);
  return status;
}

// A call answered 401: back to sign-in, and after the login to this very screen.
function sessionEnded() {
  const { path } = parseHash();
  if (!findRoute(path)?.route.public) sessionStorage.setItem(RETURN_KEY, window.location.hash);
  session.user = null;
  showSession();
  if (parseHash().path !== "/anmelden") navigate("/anmelden");
}

// Called by the sign-in screens once a session exists.
function signedIn(user) {
  session.user = user;
  session.needsSetup = false;
  showSession();
  const target = sessionStorage.getItem(RETURN_KEY);
  sessionStorage.removeItem(RETURN_KEY);
  if (target && target !== window.location.hash) window.location.hash = target;
  else navigate(HOME);
}
auth.onSignedIn(signedIn);

async function logout() {
  try {
    await api.publicPost("/api/auth/logout", {});
  } catch {
    // Server unreachable: the sign-in screen follows anyway and says so on the next request.
  } finally {
    sessionStorage.removeItem(RETURN_KEY);
    session.user = null;
    showSession();
    navigate("/anmelden");
  }
}

async function route() {
  const token = ++generation;
  closeAllDialogs();
  setMenu(false);
  const { path, query } = parseHash();
  if (path === "/") { navigate(HOME); return; }
  const found = findRoute(path);
  if (!session.user) {
    try {
      await loadStatus();
    } catch (error) {
      replace(main, errorBox(error.message));
      return;
    }
    if (token !== generation) return;
  }
  const isPublic = Boolean(found?.route.public);
  if (session.user && isPublic) { navigate(HOME); return; }
  if (!session.user) {
    const signIn = session.needsSetup ? "/einrichten" : "/anmelden";
    if (!isPublic) {
      if (found) sessionStorage.setItem(RETURN_KEY, window.location.hash);
      navigate(signIn);
      return;
    }
    if (session.needsSetup && path !== "/einrichten") { navigate("/einrichten"); return; }
  }
  showSession();
  const screen = h("div", { class: "screen" });
  replace(main, screen);
  if (!found) {
    document.title = "Seite nicht gefunden – Kontavia";
    screen.append(h("h1", { tabindex: "-1" }, "Seite nicht gefunden"),
      h("p", {}, "Diese Seite gibt es nicht. ", h("a", { href: `#${HOME}` }, "Zur Übersicht")));
    screen.querySelector("h1").focus();
    return;
  }
  document.title = `${found.route.title} – Kontavia`;
  markCurrentNav(path);
  const focusHeading = () => {
    if (token !== generation || screen.contains(document.activeElement)) return;
    screen.querySelector("h1")?.focus({ preventScroll: true });
  };
  try {
    const rendering = found.route.render(screen, { params: found.params, query, user: session.user });
    focusHeading();
    await rendering;
  } catch (error) {
    if (error?.status === 401 || token !== generation) return;
    screen.append(errorBox(error?.message || "Die Seite konnte nicht geladen werden."));
  }
}

setUnauthorizedHandler(sessionEnded);
onUserChange(showSession);
buildNav();
document.getElementById("logout").addEventListener("click", logout);
document.getElementById("skip-link").addEventListener("click", () => {
  (main.querySelector("h1") ?? main).focus();
});
window.addEventListener("hashchange", route);
route();
