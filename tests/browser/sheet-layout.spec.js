// What the user sees of the sheet's layout: the size cards with their counts
// per sheet, and the pin spacing controls with the counts and the preview
// following them. The grid itself, the spacing rule and the placements are
// checked in tests/node/layout.test.mjs.
const { test, expect } = require('./fixtures');
const { recordLetterText, counter } = require('./sheet-helpers');

test.describe('the size cards', () => {
  const cardTexts = (page) => page.locator('#sizes .size-card').evaluateAll((cards) => cards.map((c) => ({
    id: c.dataset.id,
    selected: c.classList.contains('selected'),
    text: [...c.children].map((el) => el.textContent).filter(Boolean),
  })));

  test('one card per size in catalogue order, with its sizes, use and count per letter', async ({ ready }) => {
    const cards = await cardTexts(ready);
    expect(cards.map((c) => c.id)).toEqual(['1in', '1-25in', '1-5in', '1-75in', '2-25in', '3in', '3-5in', '6in']);
    expect(cards[0].text).toEqual(['1 inch', '25.4 mm · Band', 'Zines, bands, tiny extras', 'Cut 1.375" · 30/letter']);
    expect(cards[4]).toEqual({
      id: '2-25in',
      selected: true,
      text: ['2.25 inch', '57.2 mm · Campaign · most used', 'Campaigns, events', 'Cut 2.625" · 6/letter'],
    });
    expect(cards[7].text).toEqual(['6 inch', '152.4 mm · Jumbo', 'Shop signs, giveaways', 'Cut 6.5" · 1/letter']);
    expect(cards.filter((c) => c.selected).map((c) => c.id)).toEqual(['2-25in']);
    expect(cards.filter((c) => c.text.join().includes('most used')).map((c) => c.id)).toEqual(['2-25in']);
    // The cut line is mixed case in the text and capitals on screen.
    await expect(ready.locator('.size-card.selected')).toContainText('CUT 2.625" · 6/LETTER', { useInnerText: true });
  });

  test('a click on the text inside a card chooses that size and changes nothing else', async ({ ready }) => {
    const before = await ready.evaluate(() => {
      const { actions, state } = badgeway;
      actions.setPlacement({ panX: 0.25, zoom: 1.5, rotation: -30 });
      actions.setFill('#1c2740');
      actions.setGap(0.2);
      return JSON.stringify({ ...state, sizeId: null });
    });
    await ready.locator('.size-card[data-id="3in"] b').click();
    const after = await ready.evaluate(() => ({
      sizeId: badgeway.state.sizeId,
      rest: JSON.stringify({ ...badgeway.state, sizeId: null }),
      selected: [...document.querySelectorAll('.size-card.selected')].map((c) => c.dataset.id),
    }));
    expect(after).toEqual({ sizeId: '3in', rest: before, selected: ['3in'] });
    await expect(ready.locator('#designTitle')).toHaveText('Place artwork in the 3 inch template');
    await expect(ready.locator('#panel-size')).toBeVisible();

    await ready.locator('.size-card[data-id="1-25in"] .dot').click();
    await expect(ready.locator('#designTitle')).toHaveText('Place artwork in the 1.25 inch template');
    await expect(ready.locator('.size-card.selected')).toHaveAttribute('data-id', '1-25in');
    await expect(ready.locator('.size-card.selected')).toContainText('Cut 1.75" · 12/letter');
  });
});

test.describe('the pin spacing controls', () => {
  const counts = (page) => page.locator('#sizes .card-cut').evaluateAll((els) => els.map((e) => Number(e.textContent.match(/(\d+)\/letter/)[1])));

  test.beforeEach(async ({ ready }) => {
    await recordLetterText(ready);
    await ready.reload();
    await ready.locator('#nav').getByText('03 Preview').click();
  });

  test('the slider sets the spacing, the label, the counts on the cards and the slots in the preview', async ({ ready }) => {
    const gap = ready.locator('#gap');
    expect(await counter(ready)).toBe('0 pins · 1 page');
    await gap.fill('0');
    await expect(ready.locator('#gapVal')).toHaveText('0.00 in');
    expect(await counts(ready)).toEqual([30, 20, 20, 12, 6, 4, 2, 1]);
    await gap.fill('1.5');
    await expect(ready.locator('#gapVal')).toHaveText('1.50 in');
    expect(await counts(ready)).toEqual([9, 6, 6, 6, 4, 2, 1, 1]);
    expect(await counter(ready)).toBe('0 pins · 1 page');
    await gap.fill('0.35');
    await expect(ready.locator('#gapVal')).toHaveText('0.35 in');
    expect(await ready.evaluate(() => badgeway.state.gap)).toBe(0.35);
    expect(await counter(ready)).toBe('0 pins · 1 page');
  });

  test('the buttons move by one hundredth and stop at the ends', async ({ ready }) => {
    const buttons = {
      '−': ready.getByRole('button', { name: 'Tighter spacing' }),
      '+': ready.getByRole('button', { name: 'Wider spacing' }),
    };
    // [button, or the slider's new value; label after; counts on the cards after, where they change]
    const steps = [
      ['+', '0.13 in'], ['+', '0.14 in'], ['+', '0.15 in', [30, 20, 12, 12, 6, 4, 2, 1]],
      ['+', '0.16 in', [24, 16, 12, 12, 6, 4, 2, 1]],
      ['0', '0.00 in'], ['−', '0.00 in', [30, 20, 20, 12, 6, 4, 2, 1]],
      ['+', '0.01 in', [30, 20, 12, 12, 6, 4, 2, 1]],
      ['1.5', '1.50 in'], ['+', '1.50 in', [9, 6, 6, 6, 4, 2, 1, 1]], ['−', '1.49 in'],
    ];
    for (const [action, label, cards] of steps) {
      if (buttons[action]) await buttons[action].click();
      else await ready.locator('#gap').fill(action);
      await expect(ready.locator('#gapVal'), action).toHaveText(label);
      // Exactly the spacing that the label names, with no drift from repeated steps.
      expect(await ready.evaluate((l) => badgeway.state.gap === badgeway.layout.clampGap(parseFloat(l)), label), label).toBe(true);
      if (cards) expect(await counts(ready), label).toEqual(cards);
    }
    await expect(ready.locator('#gap')).toHaveValue('1.49');
  });
});
