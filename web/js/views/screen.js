// Device pixels per CSS pixel for every screen canvas, capped at 2.
export function screenRatio() {
  return Math.min(2, window.devicePixelRatio || 1);
}
