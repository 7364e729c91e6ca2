// The fonts the page carries for text on pins. Each font comes in the
// subsets its package cuts it into, as many as the font has of the three
// below; each subset's woff2 file is embedded by the build, as hex digits, in
// the element "font-" + id (the Latin subset) or "font-" + id + "-" + subset.
// `family` is the name the page's font set knows it by, chosen so that no
// font installed on the machine can stand in for it.
export const FONTS = [
  { id: "oswald", label: "Oswald · condensed", family: "Badgeway Oswald", subsets: ["latin", "latin-ext", "vietnamese"] },
  { id: "montserrat", label: "Montserrat · geometric", family: "Badgeway Montserrat", subsets: ["latin", "latin-ext", "vietnamese"] },
  { id: "bebas", label: "Bebas Neue · tall capitals", family: "Badgeway Bebas Neue", subsets: ["latin", "latin-ext"] },
  { id: "arvo", label: "Arvo · slab", family: "Badgeway Arvo", subsets: ["latin"] },
  { id: "playfair", label: "Playfair Display · serif", family: "Badgeway Playfair Display", subsets: ["latin", "latin-ext", "vietnamese"] },
  { id: "pacifico", label: "Pacifico · script", family: "Badgeway Pacifico", subsets: ["latin", "latin-ext", "vietnamese"] },
  { id: "marker", label: "Permanent Marker · marker", family: "Badgeway Permanent Marker", subsets: ["latin"] },
];

// The characters each subset covers, as the packages' own style sheets give
// them; the browser takes each character from the subset that covers it.
export const SUBSET_RANGES = {
  "latin": "U+0000-00FF,U+0131,U+0152-0153,U+02BB-02BC,U+02C6,U+02DA,U+02DC,U+0304,U+0308,U+0329,U+2000-206F,U+20AC,U+2122,U+2191,U+2193,U+2212,U+2215,U+FEFF,U+FFFD",
  "latin-ext": "U+0100-02BA,U+02BD-02C5,U+02C7-02CC,U+02CE-02D7,U+02DD-02FF,U+0304,U+0308,U+0329,U+1D00-1DBF,U+1E00-1E9F,U+1EF2-1EFF,U+2020,U+20A0-20AB,U+20AD-20C0,U+2113,U+2C60-2C7F,U+A720-A7FF",
  "vietnamese": "U+0102-0103,U+0110-0111,U+0128-0129,U+0168-0169,U+01A0-01A1,U+01AF-01B0,U+0300-0301,U+0303-0304,U+0308-0309,U+0323,U+0329,U+1EA0-1EF9,U+20AB",
};

export function fontElementId(font, subset) {
  return "font-" + font.id + (subset === "latin" ? "" : "-" + subset);
}

export function fontOf(id) {
  return FONTS.find((f) => f.id === id) || null;
}
