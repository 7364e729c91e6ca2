// Big files made without holding the page: the browser copies what a Blob is
// made of as it is made, some 4 ms a megabyte, and a check sum over tens of
// megabytes takes as long, so both are done a few megabytes at a time with
// the page free between.

export const SLICE_BYTES = 4 << 20;

// Resolves after the page has had its turn at the events waiting: a message
// to itself, which a hidden tab does not hold back as it does timers.
export function breather() {
  return new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      channel.port1.close();
      resolve();
    };
    channel.port2.postMessage(0);
  });
}

// A Blob of `parts` (byte arrays, or Blobs, which are joined without a copy)
// in order, made of Blobs of a few megabytes each; the last joins them
// without a copy.
export async function blobInSlices(parts, type) {
  const slices = [];
  let slice = [];
  let bytes = 0;
  for (const p of parts) {
    slice.push(p);
    if (!(p instanceof Blob)) bytes += p.length;
    if (bytes >= SLICE_BYTES) {
      slices.push(new Blob(slice));
      [slice, bytes] = [[], 0];
      await breather();
    }
  }
  slices.push(new Blob(slice));
  return new Blob(slices, { type });
}

// `parts` (byte arrays) as pieces of at most SLICE_BYTES, in order, each
// followed by a breather: for work along the bytes themselves.
export async function* inSlices(parts) {
  for (const p of parts) {
    for (let at = 0; at < p.length; at += SLICE_BYTES) {
      yield p.subarray(at, at + SLICE_BYTES);
      await breather();
    }
  }
}
