import { usePicture } from "../state/actions.js";
import { pictureFromCanvas } from "../draw/pictures.js";

// Sample art: a sunburst picture made on the spot, so the tool can be tried without a file.

const SAMPLE_PALETTES = {
  pine: { centre: "#3d625c", edge: "#1a302e", even: "#efe6d4", odd: "#d7c4a3" },
  gold: { centre: "#b36a2e", edge: "#4a2614", even: "#f3e2b8", odd: "#d9a15a" },
};

// The picture is drawn on a canvas, which also serves as its first decoded
// copy: an image decoded from bytes is ready only after the click that made
// it, and the editor must show the sample at once.
export function makeSample(palette) {
  const p = palette === "gold" ? SAMPLE_PALETTES.gold : SAMPLE_PALETTES.pine;
  const s = 1200;
  const c = s / 2;
  const canvas = document.createElement("canvas");
  canvas.width = s;
  canvas.height = s;
  const ctx = canvas.getContext("2d");
  const ground = ctx.createRadialGradient(c, c, 40, c, c, 0.55 * s);
  ground.addColorStop(0, p.centre);
  ground.addColorStop(1, p.edge);
  ctx.fillStyle = ground;
  ctx.fillRect(0, 0, s, s);
  ctx.translate(c, c);
  for (let i = 0; i < 24; i++) {
    ctx.rotate(Math.PI / 12);
    ctx.beginPath();
    ctx.moveTo(0, 0);
    ctx.lineTo(30, 0.52 * s);
    ctx.lineTo(-30, 0.52 * s);
    ctx.closePath();
    ctx.fillStyle = i % 2 ? p.odd : p.even;
    ctx.fill();
  }
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  ctx.beginPath();
  ctx.arc(c, c, 0.26 * s, 0, 2 * Math.PI);
  ctx.fillStyle = "#1a1714";
  ctx.fill();
  return canvas;
}

export function useSample(palette) {
  usePicture(pictureFromCanvas(makeSample(palette), palette === "gold" ? "sample-gold.png" : "sample.png"));
}

export function init() {
  document.getElementById("sample").addEventListener("click", () => useSample("pine"));
  document.getElementById("sampleGold").addEventListener("click", () => useSample("gold"));
}
