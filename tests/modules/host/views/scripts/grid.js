// A grid of 10,000 cells with an image and two lines of text each; reports which indices were
// bound, then scrolls to the last one and reports again.
const ui = host.ui;
const say = (...parts) => console.log(JSON.stringify(parts));
const bound = new Set();
let cellsMade = 0;

const grid = ui.create('grid', {
  count: 10000, minCellWidth: 100, cellHeight: 90, grow: true,
  onBindCell: (cell, index) => {
    if (!cell.parts) {
      cellsMade++;
      cell.parts = {
        picture: ui.create('image', { width: 90, height: 50 }),
        title: ui.create('text', { ellipsize: 'end' }),
        detail: ui.create('text', { ellipsize: 'end' }),
      };
      cell.append(cell.parts.picture).append(cell.parts.title).append(cell.parts.detail);
    }
    cell.parts.title.set({ text: 'Video ' + index });
    cell.parts.detail.set({ text: index + ' min' });
    bound.add(index);
  },
});
ui.root.append(grid);

const report = (what) => say(what, bound.size, Math.max(...bound), cellsMade);
setTimeout(() => {
  report('first');
  bound.clear();
  grid.scrollTo(9999);
  setTimeout(() => {
    report('scrolled');
    try {
      grid.scrollTo(10000);
    } catch (error) {
      say('refused', error instanceof TypeError);
    }
  }, 1000);
}, 1000);
