// The picture workers: a small pool, one per core (at most 4), started from
// this page's own text (the body in workers/picture-worker.js) in its first idle time, that decode pictures at no more than
// the size a use needs, reduce them with the Lanczos-3 filter and encode
// print rasters as JPEG (drawing a names list's texts over the pixels its
// pins share, handed to each worker once with the font), so that the page's
// own thread stays free and every core works.
//
// Work that waits for the user (a view's copy, an export that was pressed)
// goes before work done ahead (print rasters prepared in the background), and
// the work done ahead leaves one core free when there are several. Jobs
// declare the pixels they decode; together the running jobs hold no more than
// PIXEL_BUDGET of them, except a single job larger than that alone.

import { embeddedBytes } from "../units/embedded.js";
import { pictureWorker } from "../workers/picture-worker.js";

const MAX_WORKERS = 4;
const PIXEL_BUDGET = 50e6;

export const NOW = 0;
export const AHEAD = 1;

const workers = [];
const queue = [];
let heldPixels = 0;
let nextJobId = 1;

function poolSize() {
  return Math.max(1, Math.min(MAX_WORKERS, navigator.hardwareConcurrency || 2));
}

// The filter's module (lanczos.cpp and crc32.cpp, built to WebAssembly), embedded in the
// page by the build; each worker is handed it as it starts.
let filterBytes = null;

function startWorker() {
  // The worker body's own text, run with the worker's global scope.
  const source = "(" + pictureWorker.toString() + ")(self);";
  const worker = new Worker(URL.createObjectURL(new Blob([source], { type: "text/javascript" })));
  if (!filterBytes) filterBytes = embeddedBytes("lanczosWasm");
  worker.postMessage({ filter: filterBytes });
  // What the worker has been handed to keep (kept pictures, fonts), by key.
  const slot = { worker, job: null, kept: new Set() };
  // A worker that dies (out of memory) fails its job and is replaced.
  worker.onerror = () => {
    workers.splice(workers.indexOf(slot), 1);
    worker.terminate();
    finish(slot, new Error("the picture worker stopped"));
  };
  worker.onmessage = (e) => finish(slot, e.data.error && new Error(e.data.error), e.data.result);
  // A result that could not be read back fails its job; the worker goes on.
  worker.onmessageerror = () => finish(slot, new Error("the picture worker's result could not be read"));
  workers.push(slot);
  return slot;
}

// Ends the job of `slot` with `error`, or else `result`, and starts what may
// start now.
function finish(slot, error, result) {
  const job = slot.job;
  slot.job = null;
  if (job) {
    heldPixels -= job.pixels;
    if (error) job.reject(error);
    else job.resolve(result);
  }
  dispatch();
}

function dispatch() {
  const size = poolSize();
  for (const job of queue) job.priority = job.priorityOf();
  queue.sort((a, b) => a.priority - b.priority || a.order - b.order || a.id - b.id);
  for (let i = 0; i < queue.length;) {
    const busy = workers.filter((w) => w.job);
    if (busy.length >= size) return;
    const job = queue[i];
    const ahead = busy.filter((w) => w.job.priority === AHEAD).length;
    const fits = heldPixels === 0 || heldPixels + job.pixels <= PIXEL_BUDGET;
    const room = job.priority === NOW || size === 1 || ahead < size - 1;
    if (!fits || !room) {
      i++;
      continue;
    }
    queue.splice(i, 1);
    const slot = workers.find((w) => !w.job) || startWorker();
    slot.job = job;
    heldPixels += job.pixels;
    try {
      for (const { key, message } of job.keep) {
        if (slot.kept.has(key)) continue;
        slot.worker.postMessage(message);
        slot.kept.add(key);
      }
      slot.worker.postMessage({ task: job.task, args: job.args }, job.transfer);
    } catch (err) {
      // Arguments that cannot be handed over: the job fails, the worker is free.
      slot.job = null;
      heldPixels -= job.pixels;
      job.reject(err);
    }
  }
}

// Starts every worker of the pool, so that the first pictures do not wait
// for them (start-up calls it in the page's first idle time).
export function startPool() {
  while (workers.length < poolSize()) startWorker();
}

// A place in the queue taken now, for the jobs of one piece of work (a print
// raster's copy and then its encoding): among jobs of the same priority they
// go before the jobs of work begun after it, so that work done ahead finishes
// piece by piece rather than all at the end.
export function queuePlace() {
  return nextJobId++;
}

// Runs `task` in a worker with `args` (handing over `transfer`), holding
// `pixels` decoded pixels while it runs; resolves with its result. A
// priority may be a function, asked again each time the queue is sorted;
// `place` is a queuePlace, by default the job's own.
// `keep` lists what the worker must hold before the job ({ key, message }:
// the message that hands it over, sent to each worker once).
function runJob(task, args, { transfer = [], keep = [], pixels = 0, priority = NOW, place = 0 } = {}) {
  return new Promise((resolve, reject) => {
    const id = nextJobId++;
    const priorityOf = typeof priority === "function" ? priority : () => priority;
    const job = { id, order: place || id, task, args, transfer, keep, pixels, resolve, reject, priorityOf };
    queue.push(job);
    dispatch();
  });
}

// The queue sorted again after some work's priority has changed (work done
// ahead that the user now waits for goes to the front; the rest stays behind).
export function hurry() {
  dispatch();
}

// How many jobs of copies have been asked of the workers since the page
// started: each is one decode of a picture (tests count them).
let copiesJobs = 0;

export function copiesJobsAsked() {
  return copiesJobs;
}

// Copies of a picture (its file `blob`), each { scale, bitmap }, one per
// `targets` entry: { scale } of the picture's size as shown, or { shortPx }
// on its short side; never above its own size. A target marked `exact` is
// made from the decode, never from another copy of the same job. `jpeg` is its header (see
// jpeg-header.js) with `eighths`, the size to decode it at, or null to decode
// it whole. `bitmap`, when given, is the whole decode, handed over. Resolves
// with { width, height, copies, crc, sha256 }, the picture's size as shown,
// and with `crc` asked, the file's ZIP check sum, with `sha256` asked, its
// SHA-256 in hexadecimal (each undefined when the worker could not sum it).
export function pictureCopies({ blob, bitmap = null, jpeg = null, targets, pixels, priority = NOW, place = 0, crc = false, sha256 = false }) {
  copiesJobs++;
  return runJob("copies", { blob: bitmap ? null : blob, bitmap, jpeg, targets, crc, sha256 },
    { transfer: bitmap ? [bitmap] : [], pixels, priority, place });
}

// The JPEG bytes of `bitmap` (handed over) at `quality`, or null when the
// browser cannot encode it.
export function encodeJpeg(bitmap, quality, priority = NOW, place = 0) {
  return runJob("jpeg", { bitmap, quality }, { transfer: [bitmap], pixels: bitmap.width * bitmap.height, priority, place });
}

// Pictures every worker may be handed to keep: a kept picture is sent to a
// worker once, with its first job there, and held until forgotten.
let nextKeptId = 1;

// A picture (an ImageBitmap, kept open by the caller until forgotten) for
// the workers to keep: { id, width, height }.
export function keepPicture(bitmap) {
  return { id: nextKeptId++, bitmap, width: bitmap.width, height: bitmap.height };
}

// Every worker lets go of `kept`.
export function forgetPicture(kept) {
  const key = "picture:" + kept.id;
  for (const slot of workers) {
    if (!slot.kept.delete(key)) continue;
    slot.worker.postMessage({ forget: kept.id });
  }
}

// The JPEG bytes of kept picture `under` (see keepPicture) with the
// recorded canvas calls `over` (see canvas-calls.js) made over it in the
// worker, in `fonts` (files of text.js's fontFiles, handed to each worker
// once under `fontId`), at `quality`; null when the browser cannot encode it.
export function drawnJpeg({ under, over, fontId, fonts, quality, priority = NOW, place = 0 }) {
  const keep = [{ key: "picture:" + under.id, message: { keep: under.id, bitmap: under.bitmap } }];
  if (fonts) keep.unshift({ key: "font:" + fontId, message: { fonts } });
  return runJob("jpeg", { under: under.id, over, quality }, { keep, pixels: under.width * under.height, priority, place });
}
