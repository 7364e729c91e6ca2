// The printer margin and the arrangement on the sheet step: the field that
// refuses bad margins beside itself, the hint that offers the arrangement
// fitting more pins, the summary, the size cards' counts, and undo.
const { test, expect } = require('./fixtures');

// Commits a field as a user does: type, then leave it.
async function enter(page, selector, text) {
  await page.fill(selector, text);
  await page.press(selector, 'Tab');
}

const sheet = (page) => page.evaluate(() => {
  const { state } = window.badgeway;
  return { margin: state.margin, arrange: state.arrange, sizeId: state.sizeId };
});

const cardCount = (page, id) => page.locator(`.size-card[data-id="${id}"] .card-cut`).textContent();

test.describe('the printer margin', () => {
  test('bad margins are refused beside the field and leave the sheet as it was', async ({ ready }) => {
    await ready.click('#nav [data-tab="preview"]');
    await expect(ready.locator('#margin')).toHaveValue('0.5');
    await expect(ready.locator('#marginShown')).toHaveText('0.5 in');
    await expect(ready.locator('#sheetSummary')).toHaveText('6 per sheet · rows · 0.5 in margin');
    const cases = [
      ['abc', 'Enter the margin in inches, like 0.25.'],
      ['', 'Enter the margin in inches, like 0.25.'],
      ['0.1', 'The margin must be from 0.12 to 1 in.'],
      ['1.5', 'The margin must be from 0.12 to 1 in.'],
    ];
    for (const [text, message] of cases) {
      await enter(ready, '#margin', text);
      await expect(ready.locator('#marginError'), text).toHaveText(message);
      expect(await sheet(ready)).toEqual({ margin: 0.5, arrange: 'rows', sizeId: '2-25in' });
      await expect(ready.locator('#sheetSummary')).toHaveText('6 per sheet · rows · 0.5 in margin');
    }
    // A margin at which not even one 6 inch pin fits with a printer that prints small.
    await ready.evaluate(() => window.badgeway.actions.chooseSize('6in'));
    await enter(ready, '#calX', '95');
    await enter(ready, '#margin', '1');
    await expect(ready.locator('#marginError')).toHaveText(
      'A 6 inch pin (6.5 in cut) does not fit on letter paper at a 1 in margin with this printer correction.');
    expect((await sheet(ready)).margin).toBe(0.5);

    // A good one clears the message and is shown to the hundredth, in millimetres too on A4.
    await enter(ready, '#margin', '0.254');
    await expect(ready.locator('#marginError')).toBeHidden();
    await expect(ready.locator('#margin')).toHaveValue('0.25');
    await ready.selectOption('#paper', 'a4');
    await expect(ready.locator('#marginShown')).toHaveText('0.25 in (6.4 mm)');
    expect((await sheet(ready)).margin).toBe(0.25);
  });

  test('the hint offers the arrangement that fits more, one click switches, undo brings both back', async ({ ready }) => {
    await ready.click('#nav [data-tab="preview"]');
    await expect(ready.locator('#arrangeHintText')).toHaveText('Staggered rows fit 8 of these pins on a sheet (now 6).');
    await expect(ready.locator('#arrangeSwitch')).toHaveText('Use staggered rows');
    await ready.click('#arrangeSwitch');
    expect((await sheet(ready)).arrange).toBe('staggered');
    await expect(ready.locator('#arrange')).toHaveValue('staggered');
    await expect(ready.locator('#arrangeHint')).toBeHidden();
    await expect(ready.locator('#sheetSummary')).toHaveText('8 per sheet · staggered · 0.5 in margin');

    // At a quarter inch the 1.5 inch size fits more in rows: the hint turns round.
    await enter(ready, '#margin', '0.25');
    await ready.click('#nav [data-tab="size"]');
    await ready.click('.size-card[data-id="1-5in"]');
    await ready.click('#nav [data-tab="preview"]');
    await expect(ready.locator('#arrangeHintText')).toHaveText('Rows fit 20 of these pins on a sheet (now 18).');
    await expect(ready.locator('#arrangeSwitch')).toHaveText('Use rows');
    // Most pins takes the better one and has nothing to offer.
    await ready.selectOption('#arrange', 'most');
    await expect(ready.locator('#arrangeHint')).toBeHidden();
    await expect(ready.locator('#sheetSummary')).toHaveText('20 per sheet · rows · 0.25 in margin');

    await ready.click('#undo');
    expect(await sheet(ready)).toEqual({ margin: 0.25, arrange: 'staggered', sizeId: '1-5in' });
    await ready.click('#undo');
    expect(await sheet(ready)).toEqual({ margin: 0.25, arrange: 'staggered', sizeId: '2-25in' });
    await ready.click('#undo');
    expect(await sheet(ready)).toEqual({ margin: 0.5, arrange: 'staggered', sizeId: '2-25in' });
    await expect(ready.locator('#margin')).toHaveValue('0.5');
    await ready.click('#undo');
    expect(await sheet(ready)).toEqual({ margin: 0.5, arrange: 'rows', sizeId: '2-25in' });
    await expect(ready.locator('#arrange')).toHaveValue('rows');
    await expect(ready.locator('#arrangeHint')).toBeVisible();
  });

  test('the size cards count for the margin and arrangement, and a size that does not fit is refused', async ({ ready }) => {
    await expect.poll(() => cardCount(ready, '2-25in')).toBe('Cut 2.625" · 6/letter');
    await ready.click('#nav [data-tab="preview"]');
    await enter(ready, '#margin', '0.25');
    await ready.selectOption('#arrange', 'most');
    await ready.selectOption('#paper', 'a4');
    expect(await cardCount(ready, '2-25in')).toBe('Cut 2.625" · 11/A4');
    expect(await cardCount(ready, '1in')).toBe('Cut 1.375" · 36/A4');
    await expect(ready.locator('#customCount')).toHaveText('Cut 70 mm · 9/A4');

    // At a 1 in margin, with a printer that prints small, the 6 inch pin does not fit even once: the card says
    // so, and choosing it is refused.
    await ready.selectOption('#paper', 'letter');
    await enter(ready, '#calX', '99');
    await enter(ready, '#margin', '1');
    await ready.click('#nav [data-tab="size"]');
    expect(await cardCount(ready, '6in')).toBe('Cut 6.5" · 0/letter');
    await ready.click('.size-card[data-id="6in"]');
    await expect(ready.locator('#banner')).toHaveText(
      'A 6 inch pin (6.5 in cut) does not fit on letter paper at a 1 in margin with this printer correction.');
    expect((await sheet(ready)).sizeId).toBe('2-25in');
  });
});
