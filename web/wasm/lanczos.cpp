// The inner loops of the picture workers' Lanczos-3 reduction, in
// WebAssembly with 128-bit SIMD: a pixel's four channels are one vector, so
// every tap is one multiply and one add. The workers work out the taps (which
// source pixels each output pixel reads, with what weights) and lay out this
// module's memory; this file only runs the loops over it. Its arithmetic is
// plain IEEE single precision with no fused operations, so the same picture
// and taps give the same bytes in every worker and on every run.
//
// Built with clang for wasm32, no C library: see CMakeLists.txt.

#include <wasm_simd128.h>

typedef unsigned char u8;

namespace {

// Four bytes of RGBA as four 32-bit lanes.
inline v128_t pixelAt(const u8* p) {
  return wasm_u32x4_extend_low_u16x8(wasm_u16x8_extend_low_u8x16(wasm_v128_load32_zero(p)));
}

// Straight RGBA to (r·a, g·a, b·a, a·255): premultiplied, times 255, as
// whole numbers, so that sums of them are exact.
inline v128_t premultiplied(v128_t px) {
  const v128_t c255 = wasm_i32x4_splat(255);
  return wasm_i32x4_mul(px, wasm_i32x4_shuffle(px, c255, 3, 3, 3, 4));
}

// The average of each k × k block of rows r0 to r1 of the strip `px`
// (W pixels across), premultiplied, as `iw` blocks across into `block`.
// `sums` holds iw vectors of scratch.
void blockRow(const u8* px, int W, int k, int r0, int r1, int iw, v128_t* sums, v128_t* block) {
  for (int b = 0; b < iw; b++) sums[b] = wasm_i32x4_splat(0);
  for (int r = r0; r < r1; r++) {
    const u8* p = px + r * W * 4;
    for (int b = 0; b < iw; b++) {
      const int end = (b + 1) * k < W ? (b + 1) * k : W;
      v128_t s = sums[b];
      for (int x = b * k; x < end; x++) s = wasm_i32x4_add(s, premultiplied(pixelAt(p + x * 4)));
      sums[b] = s;
    }
  }
  for (int b = 0; b < iw; b++) {
    const int end = (b + 1) * k < W ? (b + 1) * k : W;
    const float n = float((r1 - r0) * (end - b * k) * 255);
    block[b] = wasm_f32x4_div(wasm_f32x4_convert_i32x4(sums[b]), wasm_f32x4_splat(n));
  }
}

// One row of blocks filtered across to tw pixels, into `row`.
void acrossRow(const v128_t* block, v128_t* row, const int* first, const int* count, const float* weights, int tw) {
  int o = 0;
  for (int j = 0; j < tw; j++) {
    v128_t s = wasm_f32x4_splat(0);
    const v128_t* q = block + first[j];
    for (int t = 0, n = count[j]; t < n; t++, o++) s = wasm_f32x4_add(s, wasm_f32x4_mul(wasm_f32x4_splat(weights[o]), q[t]));
    row[j] = s;
  }
}

// One output row: `count` rows of the ring from ring row `from` on, weighted
// by `weights`, summed in `acc`, back to straight alpha as bytes into `out`.
// A pixel nothing covers is transparent.
void downRow(const v128_t* ring, int keep, int from, int count, const float* weights, int tw, v128_t* acc, u8* out) {
  for (int i = 0; i < tw; i++) acc[i] = wasm_f32x4_splat(0);
  for (int t = 0; t < count; t++) {
    const v128_t w = wasm_f32x4_splat(weights[t]);
    const v128_t* row = ring + ((from + t) % keep) * tw;
    for (int i = 0; i < tw; i++) acc[i] = wasm_f32x4_add(acc[i], wasm_f32x4_mul(w, row[i]));
  }
  const v128_t times255 = wasm_f32x4_make(255, 255, 255, 1);
  for (int i = 0; i < tw; i++) {
    const v128_t s = acc[i];
    const float a = wasm_f32x4_extract_lane(s, 3);
    v128_t bytes = wasm_i32x4_splat(0);
    if (a > 0) {
      const v128_t straight = wasm_f32x4_div(wasm_f32x4_mul(s, times255), wasm_f32x4_replace_lane(wasm_f32x4_splat(a), 3, 1));
      const v128_t whole = wasm_i32x4_trunc_sat_f32x4(wasm_f32x4_nearest(straight));
      const v128_t narrow = wasm_i16x8_narrow_i32x4(whole, whole);
      bytes = wasm_u8x16_narrow_i16x8(narrow, narrow);
    }
    wasm_v128_store32_lane(out + i * 4, bytes, 0);
  }
}

}  // namespace

// One strip of `rows` picture rows (a whole number of k-row blocks, the
// first of them block row `blockRow0`) in `px`, W pixels across, reduced:
// each block row is filtered across into the ring (`keep` rows of tw
// vectors), and every output row whose last tap is now in the ring, from row
// `next` on, is filtered down into `out` (tw × th bytes of RGBA). Returns the
// first output row still to come.
extern "C" __attribute__((export_name("reduceStrip"))) int reduceStrip(
    const u8* px, int W, int rows, int k, int iw, int blockRow0, v128_t* sums, v128_t* block, v128_t* ring, int keep,
    int tw, const int* hFirst, const int* hCount, const float* hWeights, int th, const int* vFirst, const int* vCount,
    const int* vAt, const float* vWeights, v128_t* acc, u8* out, int next) {
  for (int r0 = 0; r0 < rows; r0 += k) {
    const int r1 = r0 + k < rows ? r0 + k : rows;
    blockRow(px, W, k, r0, r1, iw, sums, block);
    const int br = blockRow0 + r0 / k;
    acrossRow(block, ring + (br % keep) * tw, hFirst, hCount, hWeights, tw);
    for (; next < th && vFirst[next] + vCount[next] - 1 <= br; next++) {
      downRow(ring, keep, vFirst[next], vCount[next], vWeights + vAt[next], tw, acc, out + next * tw * 4);
    }
  }
  return next;
}
