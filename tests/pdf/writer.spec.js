// The PDF file writer, byte for byte, on a one-slot letter page with a JPEG stand-in.
const fs = require('fs');
const { test, expect } = require('../browser/fixtures');
const { ONE_SLOT_STREAM, crossReference, qpdfCheck } = require('./pdf-tools');

const PAGE = '<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> ' +
  '/XObject << /Im0 6 0 R >> >> /Contents 4 0 R >>';
const CUT_OFF_STREAM = ONE_SLOT_STREAM.split('\n').filter((l) => !l.startsWith('0 0 0 RG')).join('\n');

// A real 788 × 788 JPEG from the browser, brought to exactly 50,000 bytes by a
// comment segment that holds the bytes of "endstream" and "endobj", which must not end the data.
async function standIn(page) {
  const small = Buffer.from(await page.evaluate(async () => {
    const c = document.createElement('canvas');
    c.width = c.height = 788;
    const g = c.getContext('2d');
    g.fillStyle = '#c33';
    g.fillRect(0, 0, 788, 394);
    const blob = await new Promise((r) => c.toBlob(r, 'image/jpeg', 0.93));
    return Array.from(new Uint8Array(await blob.arrayBuffer()));
  }));
  const payload = Buffer.alloc(50000 - small.length - 4, 0x20);
  payload.write('\nendstream\nendobj\n', 100, 'latin1');
  const head = Buffer.from([0xff, 0xfe, (payload.length + 2) >> 8, (payload.length + 2) & 0xff]);
  return Buffer.concat([small.subarray(0, 2), head, payload, small.subarray(2)]);
}

// Runs the page's writer on an object list in which { jpeg: [...] } carries plain arrays.
async function assemble(page, objects) {
  const { type, bytes } = await page.evaluate(async (list) => {
    const blob = assemblePdf(list.map((o) => (o && o.jpeg ? { ...o, jpeg: new Uint8Array(o.jpeg) } : o)));
    return { type: blob.type, bytes: Array.from(new Uint8Array(await blob.arrayBuffer())) };
  }, objects);
  expect(type).toBe('application/pdf');
  return Buffer.from(bytes);
}

function oneSlotObjects(stream, jpeg) {
  return [
    '<< /Type /Catalog /Pages 2 0 R >>',
    '<< /Type /Pages /Count 1 /Kids [5 0 R] >>',
    '<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>',
    { stream },
    PAGE,
    { jpeg: Array.from(jpeg), w: 788, h: 788 },
  ];
}

test.describe('the PDF file writer', () => {
  test('writes the one-slot page byte for byte, with its offsets, table and trailer', async ({ ready }, info) => {
    const jpeg = await standIn(ready);
    const file = await assemble(ready, oneSlotObjects(ONE_SLOT_STREAM, jpeg));
    expect(Buffer.byteLength(ONE_SLOT_STREAM)).toBe(395);

    const lines = (a) => a.map((l) => l + '\n').join('');
    const expected = Buffer.concat([
      Buffer.from(lines([
        '%PDF-1.4',
        '1 0 obj', '<< /Type /Catalog /Pages 2 0 R >>', 'endobj',
        '2 0 obj', '<< /Type /Pages /Count 1 /Kids [5 0 R] >>', 'endobj',
        '3 0 obj', '<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>', 'endobj',
        '4 0 obj', '<< /Length 395 >>', 'stream',
      ]) + ONE_SLOT_STREAM + '\n' + lines([
        'endstream', 'endobj',
        '5 0 obj', PAGE, 'endobj',
        '6 0 obj',
        '<< /Type /XObject /Subtype /Image /Width 788 /Height 788 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode /Length 50000 >>',
        'stream',
      ])),
      jpeg,
      Buffer.from('\n' + lines([
        'endstream', 'endobj',
        'xref', '0 7',
        '0000000000 65535 f ', '0000000009 00000 n ', '0000000058 00000 n ', '0000000115 00000 n ',
        '0000000185 00000 n ', '0000000631 00000 n ', '0000000783 00000 n ',
        'trailer', '<< /Size 7 /Root 1 0 R >>', 'startxref', '50952',
      ]) + '%%EOF'),
    ]);
    expect(file.length).toBe(51156);
    expect(file.equals(expected)).toBe(true);

    const xref = crossReference(file);
    expect(xref.offsets).toEqual([9, 58, 115, 185, 631, 783]);
    expect(xref.startxref).toBe(50952);
    expect(xref.entries.every((e) => e.length === 20 && e.endsWith(' \n'))).toBe(true);
    expect(file.subarray(783 + 8 + 138 + 5, 783 + 8 + 138 + 5 + 50000).equals(jpeg)).toBe(true);

    const saved = info.outputPath('one-slot.pdf');
    fs.writeFileSync(saved, file);
    expect(qpdfCheck(saved)).toMatchObject({ status: 0 });
  });

  test('without the cut edge the stream is 160 bytes and everything behind it moves by 235', async ({ ready }) => {
    const file = await assemble(ready, oneSlotObjects(CUT_OFF_STREAM, await standIn(ready)));
    expect(Buffer.byteLength(CUT_OFF_STREAM)).toBe(160);
    expect(file.length).toBe(51156 - 235);
    const xref = crossReference(file);
    expect(xref.offsets).toEqual([9, 58, 115, 185, 396, 548]);
    expect(xref.startxref).toBe(50952 - 235);
    expect(file.toString('latin1')).toContain('4 0 obj\n<< /Length 160 >>\nstream\n');
  });

  test('counts UTF-8 bytes, not characters, in the Length and in every later offset', async ({ ready }, info) => {
    const stream = 'BT /F1 8 Tf 36 28 Td (Café déjà) Tj ET\n';
    const file = await assemble(ready, ['<< /Type /Catalog /Pages 2 0 R >>', { stream }, '<< /Note (ü) >>', '<< >>']);
    const bytes = Buffer.byteLength(stream);
    expect(bytes).toBe(stream.length + 3);
    expect(file.toString('latin1')).toContain(`2 0 obj\n<< /Length ${bytes} >>\nstream\n`);
    // crossReference checks every offset against the bytes written.
    const xref = crossReference(file);
    expect(xref.offsets[2] - xref.offsets[1]).toBe('2 0 obj\n'.length + `<< /Length ${bytes} >>\nstream\n`.length + bytes + '\nendstream\nendobj\n'.length);
    expect(xref.offsets[3] - xref.offsets[2]).toBe('3 0 obj\n<< /Note (ü) >>\nendobj\n'.length + 1);
  });

  test('a list of one plain object gives a two-entry table and ends on %%EOF with no LF', async ({ ready }) => {
    const file = await assemble(ready, ['<< /Type /Catalog >>']);
    expect(file.toString('latin1')).toBe(
      '%PDF-1.4\n1 0 obj\n<< /Type /Catalog >>\nendobj\n' +
      'xref\n0 2\n0000000000 65535 f \n0000000009 00000 n \n' +
      'trailer\n<< /Size 2 /Root 1 0 R >>\nstartxref\n45\n%%EOF');
  });
});
