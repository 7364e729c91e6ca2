"use strict";

// Pictures as records: the file's original bytes are the source of truth, and
// decoded copies are made from them by this file alone. A record is
// { id, name, blob, width, height, copies }: width and height are the
// picture's pixel size after its EXIF orientation; copies are its decoded
// bitmaps, which the views draw through drawArtwork.

let nextPictureId = 1;

function unreadableText(name) {
  return "Could not read " + name + " as a picture. Save it as JPEG or PNG and try again.";
}

// The whole picture decoded at its own size, EXIF orientation applied. An SVG
// decodes only through an image element; one without a size cannot be scaled
// to the cut circle and counts as unreadable.
async function decodeFull(blob) {
  try {
    return await createImageBitmap(blob);
  } catch {
    // Not a bitmap format: try it as an image element below.
  }
  const url = URL.createObjectURL(blob);
  try {
    const img = new Image();
    img.src = url;
    await img.decode();
    if (!(img.naturalWidth > 0 && img.naturalHeight > 0)) throw new Error("no size");
    return await createImageBitmap(img);
  } finally {
    URL.revokeObjectURL(url);
  }
}

// Resolves to the picture record of a file's bytes, or rejects with the
// message to show the user.
async function pictureFromBlob(blob, name) {
  let full;
  try {
    full = await decodeFull(blob);
  } catch {
    throw new Error(unreadableText(name));
  }
  return {
    id: nextPictureId++, name, blob, width: full.width, height: full.height,
    copies: [{ scale: 1, bitmap: full }],
  };
}

// A picture drawn on a canvas (the samples), at once: its blob is the PNG of
// the canvas, and the canvas itself stands as its first copy.
function pictureFromCanvas(canvas, name) {
  const data = atob(canvas.toDataURL("image/png").split(",")[1]);
  const bytes = new Uint8Array(data.length);
  for (let i = 0; i < data.length; i++) bytes[i] = data.charCodeAt(i);
  return {
    id: nextPictureId++, name, blob: new Blob([bytes], { type: "image/png" }),
    width: canvas.width, height: canvas.height, copies: [{ scale: 1, bitmap: canvas }],
  };
}

// What drawArtwork draws for a picture shown at `need` device pixels per
// picture pixel: a decoded copy, or null while the picture has none.
function pictureCopy(pic, need) {
  const copies = pic.copies || [];
  return copies.length ? copies[0].bitmap : null;
}
