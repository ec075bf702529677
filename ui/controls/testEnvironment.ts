// jsdom has no CSS namespace; the controls' library escapes the names of the
// <meta> tags it reads with CSS.escape, which the host's web engine has. This
// fills in the CSSOM serialisation of an identifier for the tests only.

function escapeIdentifier(value: string): string {
  let escaped = "";
  for (let index = 0; index < value.length; index++) {
    const code = value.charCodeAt(index);
    const char = value.charAt(index);
    const digit = code >= 0x30 && code <= 0x39;
    if (code === 0) escaped += "\ufffd";
    else if (
      (code >= 0x01 && code <= 0x1f) ||
      code === 0x7f ||
      (index === 0 && digit) ||
      (index === 1 && digit && value.charCodeAt(0) === 0x2d)
    )
      escaped += `\\${code.toString(16)} `;
    else if (index === 0 && value.length === 1 && code === 0x2d) escaped += `\\${char}`;
    else if (code >= 0x80 || code === 0x2d || code === 0x5f || digit || /[A-Za-z]/.test(char)) escaped += char;
    else escaped += `\\${char}`;
  }
  return escaped;
}

const scope = globalThis as { CSS?: { escape?: (value: string) => string } };
if (scope.CSS === undefined) scope.CSS = {};
if (scope.CSS.escape === undefined) scope.CSS.escape = escapeIdentifier;

// jsdom lays nothing out, so every element measures 0 × 0. Lists that draw only
// the rows in view (the sidebar's) read their scroller's size; the tests give
// it the size of a window, so that every row of their small desks is drawn.
const windowSized = new Set(["desk-sidebar__body"]);
// Tests that run in Node have no elements at all.
const elementPrototype = typeof Element === "undefined" ? null : Element.prototype;
for (const [property, size] of [
  ["clientHeight", 800],
  ["clientWidth", 280],
] as const) {
  if (elementPrototype === null) break;
  const inherited = Object.getOwnPropertyDescriptor(elementPrototype, property);
  Object.defineProperty(elementPrototype, property, {
    configurable: true,
    get(this: Element) {
      if ([...this.classList].some((name) => windowSized.has(name))) return size;
      return inherited?.get?.call(this) ?? 0;
    },
  });
}
export {};
