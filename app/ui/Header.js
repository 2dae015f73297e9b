// The window's top: the app's name and the server's status, the search field and the settings,
// minimise and close buttons. Its empty area drags the window, which has no title bar.
class Header {
  constructor(ui, actions) {
    this.ui = ui;
    this.view = ui.create('view', {
      className: 'cv-header', direction: 'row', gap: 16, align: 'center', onResponeMouseDownForWindowDraging: true,
    });
    const titles = ui.create('view', { direction: 'column', gap: 0, grow: true });
    titles.append(ui.create('text', { className: 'cv-app-name', text: 'Corvanto' }));
    this.status = ui.create('text', { className: 'cv-status', text: 'Starting…', ellipsize: 'end', selectable: false });
    titles.append(this.status);
    this.search = ui.create('input', {
      className: 'cv-search', placeholder: 'Search titles', width: 256,
      onChangeText: ({ text }) => actions.search(text),
      onSubmit: () => actions.leaveSearch(),
    });
    this.settingsButton = makeIconButton(ui, '⚙', [], 'Settings', () => actions.toggleSettings());
    const buttons = ui.create('view', { direction: 'row', gap: 8, align: 'center' });
    buttons.append(this.settingsButton)
      .append(makeIconButton(ui, '–', [], 'Minimise', () => actions.minimise()))
      .append(makeIconButton(ui, '✕', ['close'], 'Close', () => actions.close()));
    this.view.append(titles).append(this.search).append(buttons);
  }

  showStatus(text, isError) {
    this.status.set({ text, tooltip: text, className: isError ? ['cv-status', 'error'] : 'cv-status' });
  }

  showSettingsOpen(open) {
    this.settingsButton.set({ className: open ? ['cv-icon-button', 'active'] : 'cv-icon-button' });
  }
}
