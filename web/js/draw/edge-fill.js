import { keptCopy } from "./pictures.js";
import { adjustmentFilter, adjusted } from "./adjustments.js";

// The wrap filled from the picture where the picture does not reach the cut
// (see units/edge-fills.js). Drawn by drawArtwork in the picture's own space
// (its centre at the origin, one unit a picture pixel), so every view and the
// print fill it alike.
//
// Everything around the picture is laid as abutting pieces added together
// ("lighter") on the cut circle cleared first, and the design's colour put
// behind them: pieces drawn one over another would each blend their
// anti-aliased edges with what lies below, and that colour would show as a
// hairline along every seam.

// The blur's standard deviation as a share of the cut's width: the shapes and
// colours at the picture's edge still lead into it, its detail and any hard
// line do not.
export const BLUR_SHARE = 0.02;

// The picture drawn on the plane in tiles of w × h centred at (i·w, j·h), each
// reflected across the edges it shares with the one before, over `box` (in
// the same units). Reflection continues every edge without a seam, however
// far the plane reaches.
function mirrorTiles(ctx, source, w, h, box) {
  const tileAt = (p, side) => Math.floor((p + side / 2) / side);
  for (let j = tileAt(box.y0, h); j <= tileAt(box.y1, h); j++) {
    for (let i = tileAt(box.x0, w); i <= tileAt(box.x1, w); i++) {
      ctx.save();
      ctx.translate(i * w, j * h);
      ctx.scale(i % 2 ? -1 : 1, j % 2 ? -1 : 1);
      ctx.drawImage(source, -w / 2, -h / 2, w, h);
      ctx.restore();
    }
  }
}

function canvasOf(width, height) {
  const c = document.createElement("canvas");
  c.width = width;
  c.height = height;
  return c;
}

// A copy's outermost rows and columns and its corner pixels, each its own
// bitmap (drawn stretched, a strip of one pixel gives its own values and
// nothing of its neighbour's). Made once per copy.
const edgesMade = new WeakMap();
function edgesOf(copy) {
  let e = edgesMade.get(copy);
  if (e) return e;
  const { width: cw, height: ch } = copy;
  const strip = (x, y, w, h) => {
    const c = canvasOf(w, h);
    c.getContext("2d").drawImage(copy, x, y, w, h, 0, 0, w, h);
    return c;
  };
  e = {
    left: strip(0, 0, 1, ch), right: strip(cw - 1, 0, 1, ch), top: strip(0, 0, cw, 1), bottom: strip(0, ch - 1, cw, 1),
    corners: [strip(0, 0, 1, 1), strip(cw - 1, 0, 1, 1), strip(0, ch - 1, 1, 1), strip(cw - 1, ch - 1, 1, 1)],
  };
  edgesMade.set(copy, e);
  return e;
}

// The picture with each edge pixel carried straight out to the box, and each
// corner's pixel into its corner. Every piece is an image drawn into its
// rectangle, so that abutting pieces share their edges' coverage exactly (a
// filled rectangle's edge is covered otherwise, and its seam would show).
function stretchEdges(ctx, copy, w, h, box) {
  const e = edgesOf(copy);
  const [x0, x1, y0, y1] = [-w / 2, w / 2, -h / 2, h / 2];
  const [L, R, T, B] = [Math.min(box.x0, x0), Math.max(box.x1, x1), Math.min(box.y0, y0), Math.max(box.y1, y1)];
  ctx.drawImage(copy, x0, y0, w, h);
  if (L < x0) ctx.drawImage(e.left, L, y0, x0 - L, h);
  if (R > x1) ctx.drawImage(e.right, x1, y0, R - x1, h);
  if (T < y0) ctx.drawImage(e.top, x0, T, w, y0 - T);
  if (B > y1) ctx.drawImage(e.bottom, x0, y1, w, B - y1);
  const corners = [[L, T, x0, y0], [x1, T, R, y0], [L, y1, x0, B], [x1, y1, R, B]];
  corners.forEach(([a, b, c, d], k) => {
    if (c > a && d > b) ctx.drawImage(e.corners[k], a, b, c - a, d - b);
  });
}

// The picture blurred, at the size of the copy it keeps for life, made once
// per picture: the blur is a share of the cut, and the cut spans the picture's
// short side when it covers the cut, so it is the same share of the picture
// at every size. It is blurred with its edges reflected outward, so that it
// stays even up to its edges and its own tiles join without a seam.
const blursMade = new WeakMap();
function blurredOf(img, copy) {
  let blurred = blursMade.get(img);
  if (blurred) return blurred;
  const source = keptCopy(img) || copy;
  const { width: kw, height: kh } = source;
  const sigma = BLUR_SHARE * Math.min(kw, kh);
  const pad = Math.ceil(3 * sigma);
  const reflected = canvasOf(kw + 2 * pad, kh + 2 * pad);
  const g = reflected.getContext("2d");
  g.translate(pad + kw / 2, pad + kh / 2);
  mirrorTiles(g, source, kw, kh, { x0: -kw / 2 - pad, x1: kw / 2 + pad, y0: -kh / 2 - pad, y1: kh / 2 + pad });
  // Blurred at the padded size: the blur reads nothing beyond its canvas.
  const soft = canvasOf(reflected.width, reflected.height);
  const sg = soft.getContext("2d");
  sg.filter = `blur(${sigma}px)`;
  sg.drawImage(reflected, 0, 0);
  blurred = canvasOf(kw, kh);
  blurred.getContext("2d").drawImage(soft, pad, pad, kw, kh, 0, 0, kw, kh);
  blursMade.set(img, blurred);
  return blurred;
}

// Each fill over `box`, the cut circle's square in the picture's space. The
// mirror and the stretch lay the picture among their pieces, so that every
// seam is added; the picture is drawn over them again as the colour fill
// draws it, for the canvas resamples a picture drawn this way ever so slightly
// differently at its sharp edges.
const FILLS = {
  blur(ctx, d, img, copy, cut) {
    // The picture at the scale that covers the cut, centred on it and turned
    // as the picture is.
    const z = d.zoom;
    ctx.translate(cut.x, cut.y);
    ctx.scale(1 / z, 1 / z);
    const r = cut.r * z;
    mirrorTiles(ctx, adjusted(blurredOf(img, copy), adjustmentFilter(d)), img.width, img.height, { x0: -r, x1: r, y0: -r, y1: r });
  },
  mirror(ctx, d, img, copy, cut, box) {
    mirrorTiles(ctx, copy, img.width, img.height, box);
  },
  stretch(ctx, d, img, copy, cut, box) {
    stretchEdges(ctx, copy, img.width, img.height, box);
  },
};

// The fill over `box` in `g` (in the picture's space): the pieces added,
// then the design's colour behind them where the picture is transparent (a
// logo's ground), as the colour fill shows it there.
function paint(g, d, img, copy, cut, box, fill) {
  g.save();
  g.globalCompositeOperation = "lighter";
  fill(g, d, img, copy, cut, box);
  g.restore();
  g.save();
  g.globalCompositeOperation = "destination-over";
  g.fillStyle = d.fill;
  g.fillRect(box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0);
  g.restore();
}

// Fills kept for the views on screen, by the copy they are made from, each
// the view's square at its device pixels with the picture drawn over its
// fill: a sheet of 30 pins repaints with one drawing of each, not the fill's
// pieces and the picture again. The few latest per copy are kept (a drag in
// the editor makes a new one each frame).
const layersKept = new WeakMap();
const LAYERS_PER_COPY = 4;

function keptLayer(d, img, copy, cut, box, view, fill) {
  const m = view.matrix;
  const W = Math.max(1, Math.ceil(view.px * Math.hypot(m.a, m.b)));
  const H = Math.max(1, Math.ceil(view.px * Math.hypot(m.c, m.d)));
  const key = JSON.stringify([d.edgeFill, d.fill, d.rotation, cut.x, cut.y, cut.r, view.px, W, H]);
  let layers = layersKept.get(copy);
  if (!layers) layersKept.set(copy, (layers = new Map()));
  let layer = layers.get(key);
  if (layer) {
    layers.delete(key);
  } else {
    layer = canvasOf(W, H);
    const g = layer.getContext("2d");
    g.scale(W / view.px, H / view.px);
    view.place(g);
    paint(g, d, img, copy, cut, box, fill);
    g.drawImage(copy, -img.width / 2, -img.height / 2, img.width, img.height);
    if (layers.size >= LAYERS_PER_COPY) layers.delete(layers.keys().next().value);
  }
  layers.set(key, layer);
  return layer;
}

// Draws design `d`'s edge fill under its picture `img` (drawn from `copy`,
// adjusted, next), with the context in the picture's space and the cut
// circle `cut` ({ x, y, r } there, and `px`, one device pixel there) as its
// clip. `view` is the square drawn in: its side `px`, the context's
// `matrix` there, and `place(g)`, which turns a context from the square's
// space into the picture's. With the colour fill, or a picture that covers
// the cut to within half a device pixel, it draws nothing at all. A view on
// screen (a canvas with an id) draws a fill it keeps, with the picture over
// it, and says so (true); the print draws its own fill alone.
export function drawEdgeFill(ctx, d, img, copy, cut, view) {
  const fill = FILLS[d.edgeFill];
  if (!fill) return false;
  const [w, h, m] = [img.width / 2, img.height / 2, cut.px / 2];
  // Two device pixels past the cut, so that nothing of the fill's own edge
  // reaches the cut's.
  const r = cut.r + 2 * cut.px;
  const box = { x0: cut.x - r, x1: cut.x + r, y0: cut.y - r, y1: cut.y + r };
  if (cut.x - cut.r >= -w - m && cut.x + cut.r <= w + m && cut.y - cut.r >= -h - m && cut.y + cut.r <= h + m) return false;
  if (ctx.canvas.id) {
    // Laid over the colour, which may tint the cut's own anti-aliased edge
    // on screen, under the outline the views draw there; the print clears it.
    ctx.save();
    ctx.setTransform(view.matrix);
    ctx.drawImage(keptLayer(d, img, copy, cut, box, view, fill), 0, 0, view.px, view.px);
    ctx.restore();
    return true;
  }
  ctx.save();
  ctx.globalCompositeOperation = "destination-out";
  ctx.fillRect(box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0);
  ctx.restore();
  paint(ctx, d, img, copy, cut, box, fill);
  return false;
}
