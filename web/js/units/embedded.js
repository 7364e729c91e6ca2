// Files the build embeds in the page, each as the hex digits of its bytes in
// an element of its own (a script of a type no browser runs): the fonts and
// the picture workers' filter.

export function hexBytes(hex) {
  const bytes = new Uint8Array(hex.length >> 1);
  for (let i = 0; i < bytes.length; i++) bytes[i] = parseInt(hex.substr(i * 2, 2), 16);
  return bytes;
}

// The bytes embedded in element `id`, or null when the page has none.
export function embeddedBytes(id) {
  const el = document.getElementById(id);
  return el ? hexBytes(el.textContent.trim()) : null;
}
