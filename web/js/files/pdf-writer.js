// The PDF file writer: frames, numbers, measures and indexes the object list
// that the export builds. Offsets count the bytes written, never characters.

// Collects the file's pieces in writing order and keeps the running offset;
// JPEG byte arrays are kept by reference and copied only once, at the join.
export function pdfPieces() {
  const encoder = new TextEncoder();
  const parts = [];
  let size = 0;
  return {
    get size() { return size; },
    bytes(b) { parts.push(b); size += b.length; },
    text(s) { this.bytes(encoder.encode(s)); },
    join() {
      const out = new Uint8Array(size);
      let at = 0;
      for (const p of parts) { out.set(p, at); at += p.length; }
      return out;
    },
    // The file as a Blob made of the pieces themselves: no copy of them all
    // in this page first (a sheet of thousands of names is hundreds of MB).
    // The browser copies what a Blob is made of as it is made, some 4 ms a
    // megabyte, so a big file is made of Blobs of a few megabytes each, with
    // the page free between them; the last joins them without a copy.
    async blob(type) {
      const slices = [];
      let slice = [];
      let bytes = 0;
      for (const p of parts) {
        slice.push(p);
        bytes += p.length;
        if (bytes >= SLICE_BYTES) {
          slices.push(new Blob(slice));
          [slice, bytes] = [[], 0];
          await breather();
        }
      }
      slices.push(new Blob(slice));
      return new Blob(slices, { type });
    },
  };
}

const SLICE_BYTES = 4 << 20;

// Resolves after the page has had its turn at the events waiting: a message
// to itself, which a hidden tab does not hold back as it does timers.
function breather() {
  return new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      channel.port1.close();
      resolve();
    };
    channel.port2.postMessage(0);
  });
}

// A stream object's data: its dictionary line, then the bytes, then the writer's
// own LF; the Length counts the bytes alone.
function pdfStream(out, dict, data) {
  out.text(dict + "\nstream\n");
  out.bytes(data);
  out.text("\nendstream\nendobj\n");
}

// The whole file's bytes for a list of objects, numbered from 1 in order:
// a string is an object's dictionary, { stream } a content stream and
// { jpeg, w, h } an image.
export function pdfBytes(objects) {
  return pdfWritten(objects).join();
}

// The file as a Blob, made in slices (see blob above).
export function assemblePdf(objects) {
  return pdfWritten(objects).blob("application/pdf");
}

// The file's pieces, in order.
function pdfWritten(objects) {
  const out = pdfPieces();
  const encoder = new TextEncoder();
  const offsets = [];
  out.text("%PDF-1.4\n");
  objects.forEach((o, i) => {
    offsets.push(out.size);
    out.text((i + 1) + " 0 obj\n");
    if (o && o.jpeg) {
      pdfStream(out, "<< /Type /XObject /Subtype /Image /Width " + o.w + " /Height " + o.h +
        " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode /Length " + o.jpeg.length + " >>", o.jpeg);
    } else if (o && typeof o.stream === "string" && o.stream !== "") {
      const data = encoder.encode(o.stream);
      pdfStream(out, "<< /Length " + data.length + " >>", data);
    } else {
      out.text(o + "\nendobj\n");
    }
  });
  const xref = out.size;
  // Every entry is exactly 20 bytes: ten digits, the generation, the type and " \n".
  let table = "xref\n0 " + (objects.length + 1) + "\n0000000000 65535 f \n";
  for (const at of offsets) table += String(at).padStart(10, "0") + " 00000 n \n";
  out.text(table);
  out.text("trailer\n<< /Size " + (objects.length + 1) + " /Root 1 0 R >>\nstartxref\n" + xref + "\n%%EOF");
  return out;
}
