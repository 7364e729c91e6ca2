const { test, expect } = require('./fixtures');

// Points of the 1200 px sample and the colour each palette puts there. 450 px
// out on the axes lies on an odd wedge; 15° clockwise from straight down
// (116.5 px left, 434.7 px below the centre) on an even one.
const POINTS = {
  centre: [600, 600],
  topLeft: [0, 0],
  topRight: [1199, 0],
  bottomLeft: [0, 1199],
  bottomRight: [1199, 1199],
  below: [600, 1050],
  above: [600, 150],
  left: [150, 600],
  right: [1050, 600],
  fifteenDegrees: [Math.floor(600 - 450 * Math.sin(Math.PI / 12)), Math.floor(600 + 450 * Math.cos(Math.PI / 12))],
};

const PALETTES = [
  ['pine', { disc: '#1a1714', edge: '#1a302e', odd: '#d7c4a3', even: '#efe6d4' }],
  ['gold', { disc: '#1a1714', edge: '#4a2614', odd: '#d9a15a', even: '#f3e2b8' }],
];

function expected(c) {
  return {
    centre: c.disc,
    topLeft: c.edge, topRight: c.edge, bottomLeft: c.edge, bottomRight: c.edge,
    below: c.odd, above: c.odd, left: c.odd, right: c.odd,
    fifteenDegrees: c.even,
  };
}

test.describe('makeSample', () => {
  for (const [palette, colours] of PALETTES) {
    test(`the ${palette} sunburst has its disc, edge and wedge colours where they belong`, async ({ ready }) => {
      const seen = await ready.evaluate(([palette, points]) => {
        const { makeSample } = window.badgeway.samples;
        const pic = makeSample(palette);
        const c = document.createElement('canvas');
        c.width = c.height = 1200;
        const ctx = c.getContext('2d');
        ctx.drawImage(pic, 0, 0);
        const out = { size: [pic.width, pic.height], newEachTime: makeSample(palette) !== pic };
        for (const [name, [x, y]] of Object.entries(points)) {
          const d = ctx.getImageData(x, y, 1, 1).data;
          out[name] = '#' + [d[0], d[1], d[2]].map((v) => v.toString(16).padStart(2, '0')).join('');
        }
        return out;
      }, [palette, POINTS]);
      expect(seen).toEqual({ size: [1200, 1200], newEachTime: true, ...expected(colours) });
    });
  }

  test('any palette other than gold is pine', async ({ ready }) => {
    const same = await ready.evaluate(() => {
      const url = (p) => {
        const c = document.createElement('canvas');
        c.width = c.height = 1200;
        c.getContext('2d').drawImage(badgeway.samples.makeSample(p), 0, 0);
        return c.toDataURL();
      };
      return url('anything') === url('pine') && url('pine') !== url('gold');
    });
    expect(same).toBe(true);
  });
});

test.describe('the sample buttons', () => {
  test.beforeEach(async ({ page, app }) => {
    // Picking mode needs the browser without an eyedropper of its own.
    await page.addInitScript(() => { delete window.EyeDropper; });
    await page.goto(app.url);
    await page.click('#nav [data-tab="design"]');
    await page.waitForFunction(() => document.getElementById('editor').style.width !== '');
  });

  for (const [id, colours] of [['sample', PALETTES[0][1]], ['sampleGold', PALETTES[1][1]]]) {
    test(`"${id}" shows its sample in the same click, resets the placement and keeps the rest`, async ({ page }) => {
      await page.locator('#swatches [data-fill="#8f2d24"]').click();
      await page.click('#eyedrop');
      await page.evaluate(() => badgeway.actions.setPlacement({ panX: 0.4, panY: -0.2, rotation: 30, zoom: 1.5 }));
      // Read back inside the click's own task: the sample must already be drawn.
      const drawn = await page.evaluate((id) => {
        document.getElementById(id).click();
        const editor = document.getElementById('editor');
        const d = editor.getContext('2d').getImageData(editor.width / 2, editor.height / 2, 1, 1).data;
        return '#' + [d[0], d[1], d[2]].map((v) => v.toString(16).padStart(2, '0')).join('');
      }, id);
      expect(drawn).toBe(colours.disc);
      expect(await page.evaluate(() => {
        const { state } = window.badgeway;
        return {
          placement: [state.panX, state.panY, state.zoom, state.rotation],
          labels: [document.getElementById('zoomVal').textContent, document.getElementById('rotVal').textContent],
          fill: state.fill,
          picking: state.picking,
          sizeId: state.sizeId,
          sheet: state.sheet.length,
        };
      })).toEqual({
        placement: [0, 0, 1, 0], labels: ['66.7 mm', '0°'],
        fill: '#8f2d24', picking: true, sizeId: '2-25in', sheet: 0,
      });
    });
  }

  test('at zoom 1 the sample covers the cut circle: no fill shows near its edge', async ({ page }) => {
    await page.click('#sample');
    // Just inside the cut circle, where white fill would read about (191, 190, 189)
    // under the ring shade; the sample's lightest colour reads well below that.
    const light = await page.evaluate(() => {
      const editor = document.getElementById('editor');
      const ctx = editor.getContext('2d');
      const c = editor.width / 2;
      const r = 0.4 * editor.width * 0.97;
      const found = [];
      for (let a = 0; a < 360; a += 5) {
        const t = a * Math.PI / 180;
        const d = ctx.getImageData(Math.floor(c + r * Math.cos(t)), Math.floor(c + r * Math.sin(t)), 1, 1).data;
        if (d[0] >= 185 && d[1] >= 185 && d[2] >= 185) found.push(a);
      }
      return found;
    });
    expect(light).toEqual([]);
  });

  test('each press is a new picture, so adding after each gives two sheet entries', async ({ page }) => {
    await page.click('#sample');
    await page.click('#addSheet');
    await page.click('#sample');
    await page.click('#addSheet');
    expect(await page.evaluate(() => badgeway.state.sheet.map((d) => d.qty))).toEqual([1, 1]);
    // Each is a picture record whose original is the PNG of the sample.
    const pic = await page.evaluate(async () => {
      const { state } = window.badgeway;
      const { name, blob, width, height } = state.img;
      const bitmap = await createImageBitmap(blob);
      return { name, type: blob.type, width, height, decoded: [bitmap.width, bitmap.height], ids: state.sheet[0].img.id !== state.sheet[1].img.id };
    });
    expect(pic).toEqual({ name: 'sample.png', type: 'image/png', width: 1200, height: 1200, decoded: [1200, 1200], ids: true });
  });
});
