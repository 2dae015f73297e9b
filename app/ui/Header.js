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
    const status = ui.create('view', { direction: 'row', gap: 4, align: 'center' });
    this.status = ui.create('text', { className: 'cv-status', text: 'Starting…', ellipsize: 'end', selectable: false });
    // The address opens the library's web page, as a phone or laptop in the house sees it.
    this.address = ui.create('text', {
      className: ['cv-status', 'cv-link'], visible: false, cursor: 'pointer', ellipsize: 'end',
      tooltip: 'Open the library in your web browser', onPress: () => actions.openPage(),
    });
    // All three give way on a narrow window, so that the search and the buttons stay whole.
    this.statusTail = ui.create('text', { className: 'cv-status', visible: false, ellipsize: 'end' });
    titles.append(status.append(this.status).append(this.address).append(this.statusTail));
    this.search = ui.create('input', {
      className: 'cv-search', placeholder: 'Search titles', width: 256, icon: 'system-search-symbolic', clearable: true,
      onChangeText: ({ text }) => actions.search(text),
      onSubmit: () => actions.leaveSearch(),
    });
    this.settingsButton = makeIconButton(ui, 'emblem-system-symbolic', [], 'Settings', () => actions.toggleSettings());
    const buttons = ui.create('view', { direction: 'row', gap: 8, align: 'center' });
    buttons.append(this.settingsButton)
      .append(makeIconButton(ui, 'window-minimize-symbolic', [], 'Minimise', () => actions.minimise()))
      .append(makeIconButton(ui, 'window-close-symbolic', ['close'], 'Close', () => actions.close()));
    this.view.append(titles).append(this.search).append(buttons);
  }

  // `address`, when given, follows the text as a link; `tail` follows the address.
  showStatus(text, isError, address, tail) {
    this.status.set({ text, tooltip: text, className: isError ? ['cv-status', 'error'] : 'cv-status' });
    this.address.set({ text: address || '', visible: Boolean(address) });
    this.statusTail.set({ text: tail || '', visible: Boolean(address && tail) });
  }

  showSettingsOpen(open) {
    this.settingsButton.set({ className: open ? ['cv-icon-button', 'active'] : 'cv-icon-button' });
  }
}
