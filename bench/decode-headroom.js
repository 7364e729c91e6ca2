// How far a copy made from a JPEG decoded at m/8 of its size is from the
// copy made from its whole decode, as a function of the ratio of the decode's
// size to the copy's: what the headroom of decodeEighths (jpeg-header.js) is
// chosen from. Each copy is made by the page's own picture workers, as a
// print copy is (straight from the decode), at the print scales of the pin
// sizes, from photo-like noisy 12 MP JPEGs and a sharp-edged one made in the
// page. Prints, by ratio, the mean, 99th percentile and largest difference
// in levels of the colour channels.
//   BADGEWAY_BIN=build/badgeway node bench/decode-headroom.js
const { run, openPage, photoJpeg } = require('./page');

// Runs in the page: a sharp-edged picture of width × height as a JPEG file:
// black and white bars, squares and one-pixel lines, and a lettering of the
// kind a logo or a poster holds.
async function sharpJpeg({ width, height }) {
  const c = document.createElement('canvas');
  c.width = width;
  c.height = height;
  const g = c.getContext('2d');
  g.fillStyle = '#fff';
  g.fillRect(0, 0, width, height);
  g.fillStyle = '#000';
  for (let x = 0; x < width / 2; x += 24) g.fillRect(x, 0, 12, height / 2);
  for (let x = width / 2; x < width; x += 7) g.fillRect(x, 0, 1, height / 2);
  for (let y = height / 2; y < height; y += 90) for (let x = (y / 90) % 2 ? 0 : 90; x < width / 2; x += 180) g.fillRect(x, y, 90, 90);
  g.fillStyle = '#c0392b';
  g.font = `bold ${Math.round(height / 8)}px sans-serif`;
  for (let i = 0; i < 4; i++) g.fillText('BADGE 2.25', width / 2 + 40, height / 2 + (i + 1) * height / 9);
  const blob = await new Promise((r) => c.toBlob(r, 'image/jpeg', 0.9));
  c.width = c.height = 0;
  return blob;
}

// Runs in the page: for the picture `make` makes, each print scale and each
// decode of m/8 at least as large as the scale, the differences from the
// whole decode's copy: [{ scale, m, ratio, diffs: histogram of 256 }].
async function measure({ make, args, scales }) {
  const blob = await eval(make)(args);
  const { pictureDecode, pictureWorkers } = badgeway;
  const jpeg = await pictureDecode.jpegOf(blob);
  const pixels = async (m, scale) => {
    const made = await pictureWorkers.pictureCopies({ blob, jpeg: { ...jpeg, eighths: m }, targets: [{ scale, exact: true }], pixels: jpeg.width * jpeg.height });
    const { bitmap } = made.copies[0];
    const c = new OffscreenCanvas(bitmap.width, bitmap.height);
    const g = c.getContext('2d');
    g.drawImage(bitmap, 0, 0);
    bitmap.close();
    return g.getImageData(0, 0, c.width, c.height).data;
  };
  const rows = [];
  for (const scale of scales) {
    const whole = await pixels(8, scale);
    for (let m = 1; m < 8; m++) {
      if (m / 8 < scale) continue;
      const part = await pixels(m, scale);
      const hist = new Array(256).fill(0);
      for (let i = 0; i < whole.length; i += 4) for (let k = 0; k < 3; k++) hist[Math.abs(whole[i + k] - part[i + k])]++;
      rows.push({ scale, m, ratio: m / 8 / scale, hist });
    }
  }
  return { size: blob.size, rows };
}

function stats(hist) {
  const n = hist.reduce((s, v) => s + v, 0);
  let sum = 0;
  let max = 0;
  hist.forEach((count, d) => {
    sum += d * count;
    if (count) max = d;
  });
  // The 99th percentile from the histogram.
  let seen = 0;
  let p99 = 0;
  for (let d = 0; d < 256; d++) {
    seen += hist[d];
    if (seen >= 0.99 * n) {
      p99 = d;
      break;
    }
  }
  return { mean: sum / n, p99, max };
}

run(async (browser, app) => {
  const page = await openPage(browser, app);
  await page.waitForFunction(() => window.badgeway);
  // The print scales of a 4000 × 3000 picture: 300 px an inch across the
  // cuts of 1 in to 3.5 in pins at zoom 1, and between them as zooms make them.
  const scales = [];
  for (let s = 0.1; s <= 0.45; s += 0.0125) scales.push(Math.round(s * 10000) / 10000);
  const pictures = [
    ['photo-like, noisy (1)', `(${photoJpeg})`, { width: 4000, height: 3000, k: 0, noise: true }],
    ['photo-like, noisy (2)', `(${photoJpeg})`, { width: 4000, height: 3000, k: 1, noise: true }],
    ['sharp-edged', `(${sharpJpeg})`, { width: 4000, height: 3000 }],
  ];
  for (const [label, make, args] of pictures) {
    const { size, rows } = await page.evaluate(measure, { make, args, scales });
    console.log(`${label}, 4000 × 3000, ${(size / 1e6).toFixed(1)} MB: copy from the m/8 decode against the copy from the whole decode`);
    console.log('  ratio  scale  m/8   mean    p99  max');
    rows.sort((a, b) => a.ratio - b.ratio);
    for (const r of rows) {
      const s = stats(r.hist);
      console.log(`  ${r.ratio.toFixed(2).padStart(5)}  ${r.scale.toFixed(3)}  ${r.m}/8  ${s.mean.toFixed(3).padStart(5)}  ${String(s.p99).padStart(4)}  ${String(s.max).padStart(3)}`);
    }
  }
});
