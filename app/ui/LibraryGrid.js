// The library as a grid of cards: thumbnail, title, duration, resolution and size. Cells are
// recycled by the grid, so a card's children are made once and only their properties change.
// It follows the model: a new list rebinds the cells on screen, a new selection restyles them.
const CARD_WIDTH = 232;
const CARD_HEIGHT = 200;
const THUMBNAIL_HEIGHT = 126;

class LibraryGrid {
  // `events`: press(index, {shiftKey, ctrlKey, metaKey}), doublePress(index), menu(index, point),
  // columns(count).
  constructor(ui, model, events) {
    this.ui = ui;
    this.model = model;
    this.events = events;
    // The cells on screen by tag, with the index each shows, for restyling a selection.
    this.bound = new Map();
    this.view = ui.create('grid', {
      className: 'cv-grid', grow: true, count: 0, minCellWidth: CARD_WIDTH, cellHeight: CARD_HEIGHT,
      onBindCell: (cell, index) => this.bind(cell, index),
      onColumnsChange: ({ columns }) => events.columns(columns),
    });
    model.on('list', () => this.reload());
    model.on('selection', () => this.restyleSelection());
  }

  build(cell) {
    const ui = this.ui;
    const parts = {
      thumbnail: ui.create('image', { className: 'cv-thumbnail', height: THUMBNAIL_HEIGHT, fit: 'cover', cornerRadius: 8 }),
      title: ui.create('text', { className: 'cv-card-title', ellipsize: 'end' }),
      duration: ui.create('text', { className: 'cv-card-detail' }),
      badge: ui.create('text', { className: 'cv-badge' }),
      size: ui.create('text', { className: 'cv-card-detail' }),
    };
    const details = ui.create('view', { direction: 'row', gap: 8, align: 'center' });
    details.append(parts.duration).append(parts.badge).append(makeSpacer(ui)).append(parts.size);
    // The handlers read the index at the time of the event: the cell shows another item later.
    cell.set({
      className: 'cv-card', direction: 'column', gap: 8,
      onPress: (event) => this.events.press(this.indexOf(cell), event),
      onDoublePress: () => this.events.doublePress(this.indexOf(cell)),
      onRightMouseDown: (event) => this.events.menu(this.indexOf(cell), { x: event.screenX, y: event.screenY }),
    });
    cell.append(parts.thumbnail).append(parts.title).append(details);
    cell.parts = parts;
  }

  indexOf(cell) {
    const bound = this.bound.get(cell.tag);
    return bound === undefined ? -1 : bound.index;
  }

  bind(cell, index) {
    if (!cell.parts) this.build(cell);
    this.bound.set(cell.tag, { cell, index });
    const item = this.model.shown[index];
    if (!item) return;
    const badge = resolutionBadge(item.width, item.height);
    cell.parts.thumbnail.set({ src: item.thumbnail || null });
    cell.parts.title.set({ text: item.title, tooltip: item.title });
    cell.parts.duration.set({ text: formatDuration(item.duration) });
    cell.parts.badge.set({ text: badge, visible: badge !== '' });
    cell.parts.size.set({ text: formatSize(item.size) });
    cell.set({ className: this.model.isSelected(index) ? ['cv-card', 'selected'] : 'cv-card' });
  }

  // The grid takes the new count and the cells on screen show their new items.
  reload() {
    this.view.set({ count: this.model.shown.length });
    this.view.rebind();
  }

  restyleSelection() {
    for (const [tag, { cell, index }] of this.bound) {
      try {
        cell.set({ className: this.model.isSelected(index) ? ['cv-card', 'selected'] : 'cv-card' });
      } catch (_) {
        // The grid has torn this cell down.
        this.bound.delete(tag);
      }
    }
  }

  scrollTo(index) {
    if (index >= 0 && index < this.model.shown.length) this.view.scrollTo(index);
  }
}
