// Under the header: one line for each of the service's notices, each with a button that
// dismisses it. Hidden while there are none. The text can be selected, for copying a path.
class NoticeBar {
  constructor(ui, service) {
    this.ui = ui;
    this.service = service;
    this.view = ui.create('view', { className: 'cv-notices', direction: 'column', gap: 8, visible: false });
    this.rows = [];
    service.on('notices', () => this.refresh());
    this.refresh();
  }

  refresh() {
    for (const row of this.rows) row.remove();
    this.rows = [...this.service.notices].map(([key, text]) => {
      const row = this.ui.create('view', { className: 'cv-notice', direction: 'row', gap: 16, align: 'center' });
      const line = this.ui.create('text', { className: 'cv-notice-text', text, wrap: true, selectable: true, grow: true });
      row.append(line).append(makeButton(this.ui, 'Dismiss', ['small'], () => this.service.clearNotice(key)));
      this.view.append(row);
      return row;
    });
    this.view.set({ visible: this.rows.length > 0 });
  }
}
