// The window's content: header, notices, sort bar, scanning progress, and the library grid or
// the empty state, with the settings panel beside them. Keys come from two places: the library
// view claims the printable ones for type-to-search and tracks Shift and Command; everything
// else reaches the window and arrives as KestiKeyBoard events.
const SORT_LABELS = [['name', 'Name'], ['added', 'Date added'], ['duration', 'Duration'], ['size', 'Size']];
const SEARCH_KEYS = [...'abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_.,\'"&()!?'];
// Redrawing the grid for every probe of a large scan would keep the window busy, and cards that
// arrive more often than this would jump under the pointer.
const LIBRARY_REDRAW_MS = 1000;
const MENU = [
  { id: 'play', title: 'Play', enabled: true },
  { id: 'reveal', title: 'Show in Files', enabled: true },
  { id: 'copy', title: 'Copy stream link', enabled: true },
  { id: 'hide', title: 'Hide from library', enabled: true },
];

class LibraryWindow {
  constructor(ui, service) {
    this.ui = ui;
    this.service = service;
    this.model = new LibraryModel(service.settings.sort);
    this.columns = 1;
    this.held = { shift: false, command: false };
    this.progress = null;
    // The server's address for other devices, once known.
    this.address = null;
    ui.setStyleSheet(THEME);
    ui.root.set({ className: 'cv-root', direction: 'column' });

    this.header = new Header(ui, {
      search: (text) => this.search(text),
      leaveSearch: () => this.focusLibrary(),
      toggleSettings: () => this.setSettingsOpen(!this.settings.isOpen),
      minimise: () => this.call(host.modules.KestiApplicationService.minimizeWindow(null)),
      close: () => this.call(host.modules.KestiApplicationService.closeWindow(null)),
      openPage: () => this.call(this.service.serverURL().then((url) => host.modules.KestiApplicationService.openURL(url + '/'))),
    });
    this.notices = new NoticeBar(ui, service);
    this.makeToolbar();
    this.makeProgress();
    this.grid = new LibraryGrid(ui, this.model, {
      press: (index) => this.press(index),
      doublePress: (index) => this.open(this.model.shown[index]),
      menu: (index, point) => this.showMenu(index, point),
      columns: (columns) => {
        this.columns = columns;
      },
    });
    this.makeEmptyState();
    this.settings = new SettingsPanel(ui, service, {
      addFolder: () => this.addFolder(),
      close: () => this.setSettingsOpen(false),
    });

    this.library = ui.create('view', {
      direction: 'column', grow: true, focusable: true,
      validKeysDown: [...SEARCH_KEYS, 'shift', 'command'], validKeysUp: ['shift', 'command'],
      onKeyDown: (event) => this.libraryKey(event, true),
      onKeyUp: (event) => this.libraryKey(event, false),
    });
    this.library.append(this.toolbar).append(this.progressArea).append(this.grid.view).append(this.empty);
    const body = ui.create('view', { direction: 'row', grow: true });
    body.append(this.library).append(this.settings.view);
    ui.root.append(this.header.view).append(this.notices.view).append(body);

    this.listenToKeys();
    this.redrawTimer = null;
    service.on('library', () => this.libraryChanged());
    service.on('progress', (progress) => this.showProgress(progress));
    service.on('server', () => this.showStatus());
    this.showStatus();
    this.showLibrary();
    this.library.focus();
  }

  call(promise) {
    promise.catch((error) => Log.error(error.message));
  }

  makeToolbar() {
    const ui = this.ui;
    this.toolbar = ui.create('view', { className: 'cv-toolbar', direction: 'row', gap: 4, align: 'center' });
    this.count = ui.create('text', { className: 'cv-count' });
    this.toolbar.append(this.count).append(makeSpacer(ui));
    this.sortButtons = SORT_LABELS.map(([order, label]) => {
      const button = ui.create('view', { cursor: 'pointer', onPress: () => this.setSort(order), tooltip: 'Sort by ' + label.toLowerCase() });
      button.append(ui.create('text', { text: label }));
      button.order = order;
      this.toolbar.append(button);
      return button;
    });
    this.showSort();
  }

  makeProgress() {
    const ui = this.ui;
    this.progressArea = ui.create('view', { className: 'cv-progress-area', direction: 'column', gap: 4, visible: false });
    this.progressBar = ui.create('progress', { className: 'cv-progress', value: 0 });
    this.progressText = ui.create('text', { className: 'cv-progress-text', ellipsize: 'middle' });
    this.progressArea.append(this.progressBar).append(this.progressText);
  }

  makeEmptyState() {
    const ui = this.ui;
    this.empty = ui.create('view', { className: 'cv-empty', direction: 'column', gap: 16, align: 'center', grow: true, visible: false });
    this.emptyTitle = ui.create('text', { className: 'cv-empty-title', textAlign: 'center' });
    this.emptyText = ui.create('text', { className: 'cv-empty-text', textAlign: 'center', wrap: true });
    this.emptyButton = makeButton(ui, 'Add folder', ['primary'], () => this.addFolder());
    this.showHiddenButton = makeButton(ui, 'Show all again', ['primary'], () => this.call(this.service.setHidden([])));
    this.empty.append(makeSpacer(ui)).append(this.emptyTitle).append(this.emptyText).append(this.emptyButton)
      .append(this.showHiddenButton).append(makeSpacer(ui));
  }

  // What the keys act on depends on what is open: the settings take Escape first.
  listenToKeys() {
    const on = (event, action) => host.addListener('KestiKeyBoard', event, () => {
      if (this.settings.isOpen && event !== 'ESC_Down') return;
      action();
    });
    on('Left_Down', () => this.move(-1));
    on('Right_Down', () => this.move(1));
    on('Up_Down', () => this.move(-this.columns));
    on('Down_Down', () => this.move(this.columns));
    on('Command+A_Down', () => this.selectAll());
    on('ESC_Down', () => this.escape());
    on('Return_Down', () => this.openCurrent());
    on('Blank_Down', () => this.openCurrent());
    on('Delete_Down', () => this.hideSelected());
  }

  libraryKey(event, down) {
    if (event.key === 'shift' || event.key === 'command') {
      this.held[event.key] = down;
    } else if (down && !event.metaKey && !event.ctrlKey && !event.altKey) {
      this.header.search.focus();
      this.header.search.set({ value: this.model.query + event.key });
      this.search(this.model.query + event.key);
    }
  }

  focusLibrary() {
    this.library.focus();
    if (this.model.currentIndex() < 0) this.move(0);
  }

  search(text) {
    if (text === this.model.query) return;
    this.model.setQuery(text);
    this.showLibrary(true);
  }

  setSort(order) {
    this.model.setSort(order);
    this.call(this.service.settings.update({ sort: order }));
    this.showSort();
    const current = this.model.currentIndex();
    this.showLibrary(current < 0);
    this.grid.scrollTo(current);
  }

  showSort() {
    for (const button of this.sortButtons) {
      button.set({ className: button.order === this.model.sort ? ['cv-segment', 'active'] : 'cv-segment' });
    }
  }

  libraryChanged() {
    if (this.redrawTimer) return;
    // Only a scan waits, and only once there are cards to keep in place: a cached library, the
    // first cards and the user's own changes show at once.
    const wait = this.progress && this.model.all.length > 0 ? LIBRARY_REDRAW_MS : 0;
    this.redrawTimer = setTimeout(() => this.redrawLibrary(), wait);
  }

  redrawLibrary() {
    clearTimeout(this.redrawTimer);
    this.redrawTimer = null;
    this.model.setEntries(this.service.visibleEntries(), this.progress !== null);
    this.showLibrary();
    this.settings.refresh();
  }

  showLibrary(toTop = false) {
    const shown = this.model.shown.length;
    const all = this.model.all.length;
    this.count.set({ text: shown === all ? plural(all, 'video', 'videos') : formatCount(shown) + ' of ' + plural(all, 'video', 'videos') });
    this.grid.reload(toTop);
    const nothing = all === 0;
    this.grid.view.set({ visible: !nothing });
    this.toolbar.set({ visible: !nothing });
    this.empty.set({ visible: nothing });
    if (nothing) this.showEmptyState();
  }

  showEmptyState() {
    const folders = this.service.settings.folders;
    const hidden = this.service.entries.length;
    this.showHiddenButton.set({ visible: hidden > 0 });
    if (hidden > 0) {
      // Every video is there, only hidden: saying the folder holds none would be false.
      this.emptyTitle.set({ text: 'Every video is hidden' });
      this.emptyText.set({
        text: (hidden === 1 ? 'The one video' : 'All ' + formatCount(hidden) + ' videos') +
          ' of your library ' + (hidden === 1 ? 'is' : 'are') + ' hidden here and from TVs and phones. The files are untouched.',
      });
      this.emptyButton.set({ visible: false });
      return;
    }
    if (!this.service.scanned) {
      this.emptyTitle.set({ text: 'Looking for videos…' });
      this.emptyText.set({ text: '' });
      this.emptyButton.set({ visible: false });
      return;
    }
    this.emptyTitle.set({ text: 'No videos yet' });
    this.emptyText.set({
      text: folders.length === 0
        ? 'Add a folder with videos, and every TV and phone in your home can play them.'
        : 'There are no videos in ' + folders.join(', ') + '.\nAdd a folder with videos, and every TV and phone in your home can play them.',
    });
    this.emptyButton.set({ visible: true });
  }

  showProgress(progress) {
    this.progress = progress;
    // The scan's last cards, in their whole order, as soon as it ends.
    if (progress === null && this.redrawTimer) this.redrawLibrary();
    this.progressArea.set({ visible: progress !== null });
    if (progress) {
      this.progressBar.set({ value: progress.done / progress.total });
      this.progressText.set({ text: 'Reading ' + formatCount(progress.done) + ' of ' + formatCount(progress.total) + ': ' + progress.title });
    }
    this.drawStatus();
  }

  // The server changed: the address other devices use is asked for again.
  showStatus() {
    const service = this.service;
    if (service.serverError || service.port === null) {
      this.drawStatus();
      return;
    }
    service.serverURL().then((url) => {
      this.address = url;
      this.settings.showAddress(url);
      this.drawStatus();
    }, (error) => Log.error(error.message));
  }

  // The header's line from what is known; a scan redraws it at every step.
  drawStatus() {
    const service = this.service;
    if (service.serverError) {
      this.header.showStatus('The server could not start: ' + service.serverError, true);
      return;
    }
    if (service.port === null || this.address === null) {
      this.header.showStatus('Starting the server…', false);
      return;
    }
    // While a scan reads, the two numbers say how far it is and what clients see already.
    const progress = this.progress;
    const serving = progress
      ? 'Reading ' + formatCount(progress.done) + ' of ' + formatCount(progress.total) + ' · Serving ' + formatCount(service.served)
      : 'Serving ' + plural(service.served, 'video', 'videos');
    this.header.showStatus(serving + ' at', false, this.address, service.settings.announce ? '' : '· Not announced');
  }

  setSettingsOpen(open) {
    this.settings.setOpen(open);
    this.header.showSettingsOpen(open);
    if (!open) this.library.focus();
  }

  press(index) {
    this.model.select(index, { extend: this.held.shift, toggle: this.held.command });
    this.grid.restyleSelection();
    this.library.focus();
  }

  move(step) {
    const index = this.model.move(step, this.held.shift);
    if (index < 0) return;
    this.grid.restyleSelection();
    this.grid.scrollTo(index);
  }

  selectAll() {
    this.model.selectAll();
    this.grid.restyleSelection();
  }

  escape() {
    if (this.settings.isOpen) {
      this.setSettingsOpen(false);
    } else if (this.model.selected.size > 0) {
      this.model.clearSelection();
      this.grid.restyleSelection();
    } else if (this.model.query !== '') {
      this.header.search.set({ value: '' });
      this.search('');
      this.library.focus();
    }
  }

  open(item) {
    if (item) this.call(host.modules.KestiApplicationService.previewFile(item.path));
  }

  openCurrent() {
    const index = this.model.currentIndex();
    if (index >= 0 && this.model.isSelected(index)) this.open(this.model.shown[index]);
  }

  hideSelected() {
    const paths = this.model.selectedItems().map((item) => item.path);
    if (paths.length === 0) return;
    this.model.clearSelection();
    this.call(this.service.setHidden([...this.service.settings.hidden, ...paths]));
  }

  streamLink(item) {
    return this.service.serverURL().then((url) => url + '/video/' + item.id + '.' + item.extension);
  }

  showMenu(index, point) {
    const item = this.model.shown[index];
    if (!item) return;
    if (!this.model.isSelected(index)) {
      this.model.select(index);
      this.grid.restyleSelection();
    }
    const menu = MENU.map((entry) => (entry.id === 'copy' ? { ...entry, enabled: this.service.port !== null } : entry));
    this.ui.showMenu(menu, point).then((choice) => {
      if (choice === 'play') this.open(item);
      else if (choice === 'reveal') this.call(host.modules.KestiApplicationService.showFileInFinder(item.path));
      else if (choice === 'copy') this.call(this.streamLink(item).then((link) => host.modules.Clipboard.setString(link)));
      else if (choice === 'hide') this.hideSelected();
    }, (error) => Log.error(error.message));
  }

  addFolder() {
    host.modules.DocumentPicker.pickFolders().then(async (chosen) => {
      const settings = this.service.settings;
      // A videos folder the desktop never made is no folder of the user's.
      const keepDefault = settings.foldersChosen || (await host.modules.FileSystem.exists(settings.folders[0]));
      const folders = keepDefault ? settings.folders : [];
      const added = chosen.filter((folder) => !folders.includes(folder));
      if (added.length === 0) return null;
      return this.service.setFolders([...folders, ...added]);
    }).catch((error) => Log.error(error.message)).finally(() => this.settings.refresh());
  }
}
