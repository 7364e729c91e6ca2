// The fonts the page carries for text on pins. Each font's woff2 file is
// embedded by the build, as hex digits, in the element "font-" + id; `family`
// is the name the page's font set knows it by, chosen so that no font
// installed on the machine can stand in for it.
export const FONTS = [
  { id: "oswald", label: "Oswald · condensed", family: "Badgeway Oswald" },
  { id: "montserrat", label: "Montserrat · geometric", family: "Badgeway Montserrat" },
  { id: "bebas", label: "Bebas Neue · tall capitals", family: "Badgeway Bebas Neue" },
  { id: "arvo", label: "Arvo · slab", family: "Badgeway Arvo" },
  { id: "playfair", label: "Playfair Display · serif", family: "Badgeway Playfair Display" },
  { id: "pacifico", label: "Pacifico · script", family: "Badgeway Pacifico" },
  { id: "marker", label: "Permanent Marker · marker", family: "Badgeway Permanent Marker" },
];

export function fontOf(id) {
  return FONTS.find((f) => f.id === id) || null;
}
