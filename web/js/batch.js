"use strict";
// Many files at once, chosen or dropped: each picture becomes its own design
// on the sheet. One file goes the single-picture way of the editor.

// How long a batch runs before the banner starts counting.
const BATCH_MOMENT_MS = 400;

// Batches run one after another, so a second drop never decodes beside the first.
let batchQueue = Promise.resolve();

function addFiles(fileList) {
  const files = Array.from(fileList || []);
  if (files.length === 1) loadFile(files[0]);
  else if (files.length > 1) batchQueue = batchQueue.then(() => addPictures(files));
}

// Decodes the files one at a time, so only one full decode is ever held, and
// puts the pictures on the sheet together at the end, with the fill and the
// other design fields as they stand then.
async function addPictures(files) {
  const pictures = [];
  const skipped = [];
  let at = 1;
  const progress = () => flash("Adding pictures: " + at + " of " + files.length);
  let counting = false;
  const timer = setTimeout(() => {
    counting = true;
    progress();
  }, BATCH_MOMENT_MS);
  for (const file of files) {
    if (counting) progress();
    try {
      pictures.push(await pictureFromBlob(file, file.name));
    } catch (e) {
      skipped.push({ name: file.name, message: e && e.message });
    }
    at++;
  }
  clearTimeout(timer);

  for (const picture of pictures) {
    state.img = picture;
    resetPlacement();
    // A lone good picture among bad files is taken as a single file would be.
    if (pictures.length > 1) state.sheet.push({ id: state.nextId++, name: nextLabel(), qty: 1, ...designOf(state) });
  }
  const notes = [];
  if (pictures.length > 1) notes.push(pictures.length + " designs added to the sheet.");
  if (skipped.length) notes.push(skippedText(skipped));
  if (notes.length) flash(notes.join(" "));
  if (!pictures.length) return;
  syncSliders();
  drawEditor();
  renderCopies();
  if (state.tab === "preview") {
    drawFace();
    drawLetter();
  }
  // The whole batch is one step of the undo history.
  recordStep();
}

// One file's own message as the picture loader words it; several named together.
function skippedText(skipped) {
  if (skipped.length === 1 && skipped[0].message) return skipped[0].message;
  const names = skipped.map((s) => s.name);
  const list = names.length === 1 ? names[0] : names.slice(0, -1).join(", ") + " and " + names[names.length - 1];
  return "Could not read " + list + (names.length === 1 ? " as a picture. Save it" : " as pictures. Save them") +
    " as JPEG or PNG and try again.";
}
