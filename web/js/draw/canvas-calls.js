// A 2D context that draws nothing and records the calls made on it, so that
// a drawing worked out in the page (a pin's texts and its cut ring) is made
// again, call for call, on a worker's canvas (the picture worker's replay).
// It has the methods and properties text and rings use; any other is missing,
// so a drawing that grows past them fails here rather than draw otherwise.

const METHODS = ["save", "restore", "beginPath", "arc", "clip", "translate", "rotate", "scale", "fillText", "strokeText", "stroke"];
const PROPERTIES = ["font", "textAlign", "textBaseline", "lineJoin", "lineWidth", "strokeStyle", "fillStyle"];

// { ctx, calls }: [name, args] for each method called, [name + "=", value]
// for each property set, in order.
export function recordingContext() {
  const calls = [];
  const ctx = {};
  for (const name of METHODS) {
    ctx[name] = (...args) => {
      calls.push([name, args]);
    };
  }
  for (const name of PROPERTIES) {
    Object.defineProperty(ctx, name, {
      set(value) {
        calls.push([name + "=", value]);
      },
    });
  }
  return { ctx, calls };
}
