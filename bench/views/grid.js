// The bundle of the views benchmark: `corvanto --bundle grid.js -- IMAGE`. A grid of 10,000
// cells, each a thumbnail and two lines of text, like the native program beside it. Two seconds
// after start it scrolls to the last cell; it prints "scrolling MS" just before and
// "last-cell-bound MS" when that cell is bound, and "first-cell-bound MS" for the first. It never announces and starts no server.
const ui = host.ui;
const image = host.argv[0];
const count = 10000;

const grid = ui.create('grid', {
  count, minCellWidth: 160, cellHeight: 120, grow: true,
  onBindCell: (cell, index) => {
    if (!cell.parts) {
      cell.parts = {
        picture: ui.create('image', { src: image, fit: 'cover', width: 150, height: 84 }),
        title: ui.create('text', { ellipsize: 'end' }),
        detail: ui.create('text', { ellipsize: 'end' }),
      };
      cell.append(cell.parts.picture).append(cell.parts.title).append(cell.parts.detail);
    }
    cell.parts.title.set({ text: 'Video ' + (index + 1) });
    cell.parts.detail.set({ text: (index % 180 + 1) + ' min' });
    if (index === 0) console.log('first-cell-bound ' + Date.now());
    if (index === count - 1) console.log('last-cell-bound ' + Date.now());
  },
});
ui.root.append(grid);

setTimeout(() => {
  console.log('scrolling ' + Date.now());
  grid.scrollTo(count - 1);
}, 2000);
