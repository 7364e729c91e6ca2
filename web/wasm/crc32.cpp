// The ZIP check sum (CRC-32, the polynomial 0xEDB88320 reflected) of bytes
// in this module's memory, for the picture workers, which read every
// picture's file anyway as they decode it: a job's pictures are checked, and
// a picture's sum kept for Save job, with no pass over the bytes on the
// page's thread. Eight bytes a step through eight tables ("slicing by 8"),
// about four times the pace of a byte at a time. The tables are made at the
// first call, in memory the module starts with zeroed, so they add nothing to
// the module's bytes the page carries.
//
// Built into the filter's module with lanczos.cpp: see CMakeLists.txt.

typedef unsigned char u8;
typedef unsigned int u32;

namespace {

u32 t[8][256];
bool made = false;

void makeTables() {
  for (u32 n = 0; n < 256; n++) {
    u32 c = n;
    for (int k = 0; k < 8; k++) c = c & 1 ? 0xedb88320u ^ (c >> 1) : c >> 1;
    t[0][n] = c;
  }
  for (u32 n = 0; n < 256; n++) {
    for (int k = 1; k < 8; k++) t[k][n] = (t[k - 1][n] >> 8) ^ t[0][t[k - 1][n] & 0xff];
  }
  made = true;
}

inline u32 le32(const u8* p) {
  return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24;
}

}  // namespace

// The sum of the `length` bytes at `bytes`, or, given the sum `crc` of the
// bytes before them, of those and these together (as zip.js's crc32).
extern "C" __attribute__((export_name("crc32"))) u32 crc32(const u8* bytes, u32 length, u32 crc) {
  if (!made) makeTables();
  u32 c = ~crc;
  for (; length >= 8; bytes += 8, length -= 8) {
    const u32 a = le32(bytes) ^ c;
    const u32 b = le32(bytes + 4);
    c = t[7][a & 0xff] ^ t[6][(a >> 8) & 0xff] ^ t[5][(a >> 16) & 0xff] ^ t[4][a >> 24]
      ^ t[3][b & 0xff] ^ t[2][(b >> 8) & 0xff] ^ t[1][(b >> 16) & 0xff] ^ t[0][b >> 24];
  }
  for (; length; bytes++, length--) c = t[0][(c ^ *bytes) & 0xff] ^ (c >> 8);
  return ~c;
}
