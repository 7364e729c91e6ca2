// How the wrap is filled where the picture does not reach the cut: the
// design's own colour, or from the picture itself (see draw/edge-fill.js).
export const EDGE_FILLS = [
  { id: "colour", label: "Colour" },
  { id: "blur", label: "Blurred picture" },
  { id: "mirror", label: "Mirror" },
  { id: "stretch", label: "Stretch edges" },
];

export function isEdgeFill(id) {
  return EDGE_FILLS.some((f) => f.id === id);
}
