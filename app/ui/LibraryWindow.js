// The window's content while the bundle runs with one: a header that drags the window and the
// library as a list of thumbnails and titles. Headless runs never make it.
const LIBRARY_STYLE = `
  .library-header { padding: 14px 20px; background-color: alpha(currentColor, 0.06); }
  .library-title { font-size: 18px; font-weight: bold; }
  .library-status { opacity: 0.7; }
  .library-row { padding: 6px 20px; }
  .library-row:hover { background-color: alpha(currentColor, 0.05); }
  .library-thumbnail { border-radius: 6px; background-color: alpha(currentColor, 0.1); }
  .library-name { font-size: 14px; }
  .library-detail { opacity: 0.6; font-size: 12px; }
`;

function formatDuration(seconds) {
  const total = Math.max(0, Math.round(Number(seconds) || 0));
  const minutes = Math.floor(total / 60);
  const hours = Math.floor(minutes / 60);
  const pad = (n) => String(n).padStart(2, '0');
  return hours > 0 ? hours + ':' + pad(minutes % 60) + ':' + pad(total % 60) : minutes + ':' + pad(total % 60);
}

class LibraryWindow {
  constructor(ui) {
    this.ui = ui;
    this.items = [];
    ui.setStyleSheet(LIBRARY_STYLE);
    ui.root.set({ direction: 'column' });

    const header = ui.create('view', {
      className: 'library-header', direction: 'row', gap: 12, align: 'center',
      onResponeMouseDownForWindowDraging: true,
    });
    this.spinner = ui.create('spinner', { width: 20, height: 20 });
    const titles = ui.create('view', { direction: 'column', grow: true });
    titles.append(ui.create('text', { className: 'library-title', text: 'Corvanto' }));
    this.status = ui.create('text', { className: 'library-status', text: 'Looking for videos…', ellipsize: 'end' });
    titles.append(this.status);
    header.append(this.spinner).append(titles);

    this.list = ui.create('grid', {
      grow: true, count: 0, minCellWidth: 560, cellHeight: 84,
      onBindCell: (cell, index) => this.bind(cell, index),
    });
    ui.root.append(header).append(this.list);
  }

  bind(cell, index) {
    if (!cell.parts) {
      cell.parts = {
        thumbnail: this.ui.create('image', { className: 'library-thumbnail', width: 128, height: 72, fit: 'cover' }),
        name: this.ui.create('text', { className: 'library-name', ellipsize: 'end' }),
        detail: this.ui.create('text', { className: 'library-detail', ellipsize: 'end' }),
      };
      const texts = this.ui.create('view', { direction: 'column', gap: 4, grow: true });
      texts.append(cell.parts.name).append(cell.parts.detail);
      cell.set({ className: 'library-row', direction: 'row', gap: 14, align: 'center' });
      cell.append(cell.parts.thumbnail).append(texts);
    }
    const item = this.items[index];
    if (!item) return;
    cell.parts.thumbnail.set({ src: item.posterpathreal || null });
    cell.parts.name.set({ text: item.title, tooltip: item.videopathreal });
    cell.parts.detail.set({ text: formatDuration(item.duration) + ' · ' + item.width + '×' + item.height });
  }

  show(record, port) {
    this.items = record.items;
    this.spinner.set({ spinning: false, visible: false });
    const count = record.items.length;
    this.status.set({
      text: (count === 1 ? '1 video' : count + ' videos') + ' served as “' + record.name + '” on port ' + port,
    });
    // A new count rebinds what is on screen.
    this.list.set({ count: 0 }).set({ count });
  }
}
