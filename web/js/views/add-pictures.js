import { sizeOf } from "../units/sizes.js";
import { state, START } from "../state/state.js";
import { usePicture, addPictures, recordStep } from "../state/actions.js";
import { pictureFromBlob, sheetCopies } from "../draw/pictures.js";
import { printTarget } from "../draw/print-raster.js";
import { showMessage, showProgress, showError } from "./message.js";

// Picture files, chosen, dropped or pasted (see paste.js). One file becomes
// the current design; several at once each become their own design on the sheet.

// How long a batch runs before the banner starts counting.
const BATCH_MOMENT_MS = 400;

// Batches run one after another, so a second drop never decodes beside the first.
let batchQueue = Promise.resolve();

export function addFiles(fileList) {
  const files = Array.from(fileList || []);
  if (files.length === 1) loadPicture(files[0], files[0].name);
  else if (files.length > 1) batchQueue = batchQueue.then(() => addPictureFiles(files));
}

// Pictures dropped on the sheet: each one a design on the sheet, one alone too.
export function addFilesToSheet(fileList) {
  const files = Array.from(fileList || []);
  if (files.length) batchQueue = batchQueue.then(() => addPictureFiles(files, true));
}

// One picture (a file, or a pasted image's bytes) as the current design,
// known by `name`. One that cannot be read changes nothing; the banner names it.
export async function loadPicture(blob, name) {
  let picture;
  try {
    picture = await pictureFromBlob(blob, name);
  } catch (e) {
    showError(e.message);
    return;
  }
  usePicture(picture);
  recordStep();
}

// Decodes the files side by side in the picture workers (which hold no more
// decoded pixels at once than their budget allows), each only as far as its
// small kept copy but the last, which becomes the current design; puts the
// pictures on the sheet together at the end, in the order chosen, with the
// fill and the other design fields as they stand then. Each decode also
// makes the copy its design's print raster starts from, at the size on
// show and the default crop, so that the raster is ready soon after.
async function addPictureFiles(files, toSheet = false) {
  const pictures = [];
  const skipped = [];
  let at = 1;
  const progress = () => showProgress("Adding pictures: " + at + " of " + files.length);
  let counting = false;
  const timer = setTimeout(() => {
    counting = true;
    progress();
  }, BATCH_MOMENT_MS);
  const printFor = printTarget(sizeOf(state), START.zoom);
  const last = files.length - 1;
  // And the copies the sheet's previews will draw, the last's on the face too.
  const views = [sheetCopies(state, START.zoom), sheetCopies(state, START.zoom, START.zoom)];
  const decode = (i) => pictureFromBlob(files[i], files[i].name, i === last, printFor, views[Number(i === last)]).then(
    (picture) => ({ picture }), (e) => ({ skip: { name: files[i].name, message: e && e.message, tooLarge: Boolean(e && e.tooLarge) } }));
  // The last, which the editor shows larger, is the most work: it starts first.
  const lastDecoding = decode(last);
  const decoding = files.map((_, i) => (i === last ? lastDecoding : decode(i)));
  for (const pending of decoding) {
    if (counting) progress();
    const { picture, skip } = await pending;
    if (picture) pictures.push(picture);
    else skipped.push(skip);
    at++;
  }
  clearTimeout(timer);

  const notes = [];
  if (pictures.length > 1) {
    notes.push(pictures.length + " designs added to the sheet with default crops. Click any of them on the sheet to open and adjust it.");
  } else if (pictures.length === 1 && toSheet) {
    notes.push("1 design added to the sheet. Click it on the sheet to open and adjust it.");
  }
  if (skipped.length) notes.push(skippedText(skipped));
  if (notes.length) (skipped.length ? showError : showMessage)(notes.join(" "));
  if (!pictures.length) return;
  // A lone good picture among bad files is taken as a single file would be.
  if (pictures.length === 1 && !toSheet) usePicture(pictures[0]);
  else addPictures(pictures);
  // The whole batch is one step of the undo history.
  recordStep();
}

// One file's own message as the picture loader words it; several named together.
// Pictures past a limit are each named with their reason.
export function skippedText(skipped) {
  const tooLarge = skipped.filter((s) => s.tooLarge).map((s) => s.message);
  const unread = skipped.filter((s) => !s.tooLarge);
  if (!unread.length) return tooLarge.join(" ");
  return [unreadText(unread), ...tooLarge].join(" ");
}

function unreadText(skipped) {
  if (skipped.length === 1 && skipped[0].message) return skipped[0].message;
  const names = skipped.map((s) => s.name);
  const list = names.length === 1 ? names[0] : names.slice(0, -1).join(", ") + " and " + names[names.length - 1];
  return "Could not read " + list + (names.length === 1 ? " as a picture. Save it" : " as pictures. Save them") +
    " as JPEG or PNG and try again.";
}
