// Element builder. Every text reaches the page as a text node or through textContent, never
// through HTML parsing, so names like "Müller & Söhne <Nord>" show exactly as they are stored.

const SVG_NS = "http://www.w3.org/2000/svg";

// Sets attributes, properties and listeners on an element:
//   class, text, dataset, style (object) and for/aria-*/role/… as attributes;
//   onclick/oninput/… as listeners; value, checked, disabled, selected, hidden as properties.
function apply(node, attrs) {
  for (const [key, value] of Object.entries(attrs ?? {})) {
    if (value === undefined || value === null || value === false) continue;
    if (key === "class") node.setAttribute("class", Array.isArray(value) ? value.filter(Boolean).join(" ") : value);
    else if (key === "text") node.textContent = String(value);
    else if (key === "dataset") Object.assign(node.dataset, value);
    else if (key === "style") Object.assign(node.style, value);
    else if (key.startsWith("on") && typeof value === "function") node.addEventListener(key.slice(2), value);
    else if (["value", "checked", "disabled", "selected", "hidden", "indeterminate"].includes(key)) node[key] = value;
    else node.setAttribute(key, value === true ? "" : String(value));
  }
  return node;
}

function append(node, children) {
  for (const child of children.flat(Infinity)) {
    if (child === undefined || child === null || child === false) continue;
    node.append(child instanceof Node ? child : document.createTextNode(String(child)));
  }
  return node;
}

// h("p", {class: "hint"}, "Text", h("strong", {}, name)) builds <p class="hint">Text<strong>…</strong></p>.
export function h(tag, attrs, ...children) {
  return append(apply(document.createElement(tag), attrs), children);
}

// The same for SVG elements (charts).
export function svg(tag, attrs, ...children) {
  const node = document.createElementNS(SVG_NS, tag);
  for (const [key, value] of Object.entries(attrs ?? {})) {
    if (value !== undefined && value !== null) node.setAttribute(key, String(value));
  }
  return append(node, children);
}

// Replaces all children of a node.
export function replace(node, ...children) {
  node.replaceChildren();
  return append(node, children);
}

let idCounter = 0;
// A document-unique id for label/for and aria-describedby pairs.
export function uid(prefix = "k") {
  idCounter += 1;
  return `${prefix}-${idCounter}`;
}
