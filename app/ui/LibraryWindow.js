// The window's content: header, notices, sort bar, scanning progress, and the library grid or
// the empty state, with the settings panel beside them. Keys come from three places: text typed
// outside a field goes to the search field first (its key capture, so that a dead key, a composed
// letter or an input method's text arrives whole); the library view claims Home, End, Page Up,
// Page Down, F5 and the Ctrl shortcuts, and follows Shift (and keeps Command from the window);
// everything else reaches the window and arrives as KestiKeyBoard events. Clicks carry their own
// modifiers.
const SORT_LABELS = [['name', 'Name'], ['added', 'Date added'], ['duration', 'Duration'], ['size', 'Size']];
// Ctrl+A, Ctrl+F and Ctrl+Q, named by their key's text.
const SHORTCUT_KEYS = [...'aAfFqQ'];
// The texts of the keys that move through the grid and of the forward Delete key, as AppKit
// gives them (its private-use characters for function keys).
const HOME_KEY = '\uF729';
const END_KEY = '\uF72B';
const PAGE_UP_KEY = '\uF72C';
const PAGE_DOWN_KEY = '\uF72D';
const FORWARD_DELETE_KEY = '\uF728';
const F5_KEY = '\uF708';
const GRID_KEYS = [HOME_KEY, END_KEY, PAGE_UP_KEY, PAGE_DOWN_KEY, FORWARD_DELETE_KEY];
// Redrawing the grid for every probe of a large scan would keep the window busy, and cards that
// arrive more often than this would jump under the pointer.
const LIBRARY_REDRAW_MS = 1000;
// Narrower windows show the settings over the library, not beside it: the two would not fit.
const SETTINGS_BESIDE_FROM = 880;
// Hiding more videos than this at once is asked first; fewer are hidden at once, with Undo.
const HIDE_WITHOUT_ASKING = 20;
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
    this.width = Infinity;
    this.height = 0;
    // The window's arrow keys carry no modifiers: Shift is followed here to select with them.
    this.shiftHeld = false;
    this.progress = null;
    // The server's address for other devices, once known.
    this.address = null;
    ui.setStyleSheet(THEME);
    ui.root.set({
      className: 'cv-root', direction: 'column',
      onResize: ({ width, height }) => {
        this.width = width;
        this.height = height;
        this.placeSettings();
      },
    });

    this.header = new Header(ui, {
      search: (text) => this.search(text),
      leaveSearch: () => this.focusLibrary(),
      toggleSettings: () => this.setSettingsOpen(!this.settings.isOpen),
      minimise: () => this.call(host.modules.KestiApplicationService.minimizeWindow(null)),
      close: () => this.closeWindow(),
      openPage: () => this.call(this.service.serverURL().then((url) => host.modules.KestiApplicationService.openURL(url + '/')), 'Could not open the web page'),
    });
    this.notices = new NoticeBar(ui, service);
    this.makeToolbar();
    this.makeProgress();
    this.grid = new LibraryGrid(ui, this.model, {
      press: (index, event) => this.press(index, event),
      doublePress: (index) => this.open(this.model.shown[index]),
      menu: (index, point) => this.showMenu(index, point),
      columns: (columns) => {
        this.columns = columns;
      },
    });
    this.makeEmptyState();
    this.toast = new Toast(ui, () => this.library.focus());
    this.settings = new SettingsPanel(ui, service, {
      addFolder: () => this.addFolder(),
      close: () => this.setSettingsOpen(false),
      failed: (what, error) => this.failed(what, error),
    });

    const keys = { onKeyDown: (event) => this.libraryKey(event, true), onKeyUp: (event) => this.libraryKey(event, false) };
    // Modifier keys come to the focused view alone; every other key comes up to the root from
    // wherever the focus is (a button, a switch), unless the focused control takes it.
    this.library = ui.create('view', { direction: 'column', grow: true, focusable: true, validKeysDown: [], validKeysUp: [], ...keys });
    ui.root.set({ validKeysDown: [...SHORTCUT_KEYS, ...GRID_KEYS, F5_KEY], ...keys });
    // Text typed anywhere in the window but in a field searches, as the keys did before.
    this.header.search.set({ keyCaptureView: ui.root.tag });
    this.library.append(this.toolbar).append(this.progressArea).append(this.grid.view).append(this.empty).append(this.toast.view);
    const body = ui.create('view', { direction: 'row', grow: true });
    body.append(this.library).append(this.settings.view);
    ui.root.append(this.header.view).append(this.notices.view).append(body);

    this.listenToKeys();
    this.redrawTimer = null;
    this.model.on('list', () => this.showLibrary());
    service.on('library', () => this.libraryChanged());
    service.on('progress', (progress) => this.showProgress(progress));
    service.on('server', () => this.showStatus());
    this.showStatus();
    this.showLibrary();
    this.library.focus();
  }

  // A promise of the person's action: its failure is said on standard error always, and in the
  // window when `what` names the action (or, as a function, says the failure in plain words).
  call(promise, what) {
    promise.catch((error) => this.failed(what, error));
  }

  failed(what, error) {
    Log.error(typeof what === 'string' ? what + ': ' + error.message : error.message);
    if (typeof what === 'string') this.toast.say(what + ': ' + error.message);
    else if (typeof what === 'function') this.toast.say(what(error));
  }

  makeToolbar() {
    const ui = this.ui;
    this.toolbar = ui.create('view', { className: 'cv-toolbar', direction: 'row', gap: 4, align: 'center' });
    this.count = ui.create('text', { className: 'cv-count' });
    this.toolbar.append(this.count).append(makeSpacer(ui));
    this.sortButtons = SORT_LABELS.map(([order, label]) => {
      const button = makePressable(ui, { tooltip: 'Sort by ' + label.toLowerCase() }, () => this.setSort(order));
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
    this.emptyTitle = ui.create('text', { className: 'cv-empty-title', textAlign: 'center', wrap: true });
    this.emptyText = ui.create('text', { className: 'cv-empty-text', textAlign: 'center', wrap: true });
    // One button at most, by the state: what the person can do about it.
    this.emptyButtons = {
      addFolder: makeButton(ui, 'Add folder…', ['primary'], () => this.addFolder()),
      showHidden: makeButton(ui, 'Show them', ['primary'], () => this.call(this.service.setHidden([]), 'Could not show the hidden videos')),
      clearSearch: makeButton(ui, 'Clear search', [], () => this.clearSearch()),
    };
    this.empty.append(makeSpacer(ui)).append(this.emptyTitle).append(this.emptyText);
    for (const button of Object.values(this.emptyButtons)) this.empty.append(button);
    this.empty.append(makeSpacer(ui));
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
    on('Command+A_Down', () => this.model.selectAll());
    on('ESC_Down', () => this.escape());
    on('Return_Down', () => this.openCurrent());
    on('Blank_Down', () => this.openCurrent());
    on('Delete_Down', () => this.hideSelected());
    passedModifiers.on('modifier', ({ event, down }) => this.libraryKey(event, down));
    host.addListener('Background', 'CloseRequested', () => this.closeWindow());
  }

  // Closing asks once whether the videos stay served with the window closed; the answer is kept
  // and the settings can change it.
  closeWindow() {
    const keep = this.service.settings.keepServing;
    if (keep !== null) {
      this.closeServing(keep);
      return;
    }
    const answer = (chosen) => () => this.call(this.service.settings.update({ keepServing: chosen }).then(() => this.closeServing(chosen)), 'Could not close the window');
    this.toast.ask('Keep serving your videos to TVs and phones when the window is closed?', [
      { label: 'Keep serving', primary: true, run: answer(true) },
      { label: 'Quit', run: answer(false) },
    ]);
  }

  closeServing(keep) {
    if (!keep) {
      this.call(host.modules.KestiApplicationService.closeWindow(null), 'Could not quit');
      return;
    }
    // With nothing to bring a hidden window back (no session bus), it goes to the taskbar.
    const hidden = host.modules.Background.hideWindow(null).catch((error) => {
      if (error.code !== '-2') throw error;
      return host.modules.KestiApplicationService.minimizeWindow(null);
    });
    this.call(hidden, 'Could not close the window');
  }

  libraryKey(event, down) {
    if (event.key === 'shift') {
      this.shiftHeld = down;
    } else if (!down || event.key === 'command') {
      return;
    } else if (GRID_KEYS.includes(event.key)) {
      if (!this.settings.isOpen) this.gridKey(event);
    } else if (event.key === F5_KEY) {
      this.call(this.service.rescan(), 'Could not read the folders again');
    } else if (event.ctrlKey && (event.key === 'f' || event.key === 'F')) {
      this.header.search.focus();
    } else if (event.ctrlKey && (event.key === 'a' || event.key === 'A')) {
      // Ctrl+A as on the rest of the desktop; Super+A comes as the window's key.
      this.model.selectAll();
    } else if (event.ctrlKey && (event.key === 'q' || event.key === 'Q')) {
      this.call(host.modules.KestiApplicationService.closeWindow(null), 'Could not quit');
    }
  }

  // Home and End go to the ends of the grid, Page Up and Page Down by a screen of rows; with
  // Shift they select on the way. The forward Delete hides, as Backspace does.
  gridKey(event) {
    if (event.key === FORWARD_DELETE_KEY) {
      this.hideSelected();
      return;
    }
    const last = this.model.shown.length - 1;
    if (last < 0) return;
    const from = Math.max(0, this.model.currentIndex());
    // The rows the grid shows below the header and the sort bar.
    const page = this.columns * Math.max(1, Math.floor((this.height - 130) / CARD_HEIGHT));
    const to = { [HOME_KEY]: 0, [END_KEY]: last, [PAGE_UP_KEY]: from - page, [PAGE_DOWN_KEY]: from + page }[event.key];
    const index = Math.max(0, Math.min(last, to));
    this.model.select(index, { extend: Boolean(event.shiftKey) || this.shiftHeld });
    this.grid.scrollTo(index);
  }

  focusLibrary() {
    this.library.focus();
    if (this.model.currentIndex() < 0) this.move(0);
  }

  search(text) {
    if (text === this.model.query) return;
    this.model.setQuery(text);
    this.grid.scrollTo(0);
  }

  clearSearch() {
    this.header.search.set({ value: '' });
    this.search('');
    this.library.focus();
  }

  setSort(order) {
    this.model.setSort(order);
    this.call(this.service.settings.update({ sort: order }), 'Could not keep the order');
    this.showSort();
    const current = this.model.currentIndex();
    this.grid.scrollTo(current < 0 ? 0 : current);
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
    this.settings.refresh();
  }

  // The model's list changed: the count, and the grid or what stands in for it.
  showLibrary() {
    const shown = this.model.shown.length;
    const all = this.model.all.length;
    this.count.set({ text: shown === all ? plural(all, 'video', 'videos') : formatCount(shown) + ' of ' + plural(all, 'video', 'videos') });
    const state = shown === 0 ? this.emptyState() : null;
    this.grid.view.set({ visible: state === null });
    this.toolbar.set({ visible: all > 0 });
    this.empty.set({ visible: state !== null });
    if (state === null) return;
    this.emptyTitle.set({ text: state.title });
    this.emptyText.set({ text: state.text, visible: state.text !== '' });
    for (const [name, button] of Object.entries(this.emptyButtons)) button.set({ visible: name === state.button });
  }

  // What to say where there are no cards, and the one thing to offer.
  emptyState() {
    const service = this.service;
    if (this.model.all.length > 0) {
      return { title: 'No videos match “' + this.model.query.trim() + '”', text: 'The search looks in titles, whatever their case and accents.', button: 'clearSearch' };
    }
    const hidden = service.entries.length;
    if (hidden > 0) {
      // Every video is there, only hidden: saying the folder holds none would be false.
      return {
        title: hidden === 1 ? 'The one video is hidden' : formatCount(hidden) + ' videos are hidden',
        text: 'Hidden videos show neither here nor on TVs and phones. The files are untouched.',
        button: 'showHidden',
      };
    }
    if (!service.scanned) return { title: 'Looking for videos…', text: '', button: null };
    const settings = service.settings;
    const unread = service.unreadFolders;
    const offer = 'Add a folder with videos, and every TV and phone in your home can play them.';
    // A videos folder the desktop never made is no folder of the person's.
    if (settings.folders.length === 0 || (!settings.foldersChosen && unread.length === settings.folders.length)) {
      return { title: 'Add your videos', text: offer, button: 'addFolder' };
    }
    if (unread.length === settings.folders.length) {
      return {
        title: unread.length === 1 ? 'The library folder cannot be read' : 'The library folders cannot be read',
        text: unread.map(({ reason }) => reason).join('\n') + '\nConnect the disk it is on, or add another folder.',
        button: 'addFolder',
      };
    }
    return { title: 'No videos yet', text: 'There are no videos in ' + settings.folders.join(', ') + '.\n' + offer, button: 'addFolder' };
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
    }, (error) => this.failed(null, error));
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
    this.placeSettings();
    this.header.showSettingsOpen(open);
    if (!open) this.library.focus();
  }

  placeSettings() {
    const over = this.settings.isOpen && this.width < SETTINGS_BESIDE_FROM;
    this.library.set({ visible: !over });
    this.settings.setFull(over);
  }

  // A click selects the card; with Shift, the range from the last one; with Ctrl or Super, it
  // adds or removes the card.
  press(index, event) {
    this.model.select(index, { extend: Boolean(event.shiftKey), toggle: Boolean(event.ctrlKey || event.metaKey) });
    this.library.focus();
  }

  move(step) {
    const index = this.model.move(step, this.shiftHeld);
    if (index >= 0) this.grid.scrollTo(index);
  }

  escape() {
    if (this.settings.isOpen) {
      this.setSettingsOpen(false);
    } else if (this.toast.isOpen) {
      this.toast.close();
    } else if (this.model.selected.size > 0) {
      this.model.clearSelection();
    } else if (this.model.query !== '') {
      this.clearSearch();
    }
  }

  // The application service's codes for a file that is gone and for one that no application
  // opens, said in plain words.
  open(item) {
    if (!item) return;
    this.call(host.modules.KestiApplicationService.previewFile(item.path), (error) => ({
      '-30': '“' + item.title + '” is no longer on the disk',
      '-32': 'No application on this computer plays .' + item.extension + ' files',
    })[error.code] || 'Could not play “' + item.title + '”: ' + error.message);
  }

  openCurrent() {
    const index = this.model.currentIndex();
    if (index >= 0 && this.model.isSelected(index)) this.open(this.model.shown[index]);
  }

  // A few videos are hidden at once, with a way back; many are asked about first.
  hideSelected() {
    const items = this.model.selectedItems();
    if (items.length === 0) return;
    if (items.length <= HIDE_WITHOUT_ASKING) {
      this.hide(items);
      return;
    }
    this.toast.ask('Hide ' + plural(items.length, 'video', 'videos') + ' here and from TVs and phones? The files stay where they are.', [
      { label: 'Cancel', run: () => {} },
      { label: 'Hide ' + formatCount(items.length), primary: true, run: () => this.hide(items) },
    ]);
  }

  hide(items) {
    const paths = items.map((item) => item.path);
    this.model.clearSelection();
    const said = items.length === 1 ? '“' + items[0].title + '” hidden' : plural(items.length, 'video', 'videos') + ' hidden';
    this.call(this.service.setHidden([...this.service.settings.hidden, ...paths]).then(() => {
      this.toast.say(said, [{ label: 'Undo', primary: true, run: () => this.showAgain(paths) }]);
    }), 'Could not hide the videos');
  }

  showAgain(paths) {
    const back = new Set(paths);
    this.call(this.service.setHidden(this.service.settings.hidden.filter((path) => !back.has(path))), 'Could not show the videos again');
  }

  streamLink(item) {
    return this.service.serverURL().then((url) => url + '/video/' + item.id + '.' + item.extension);
  }

  showMenu(index, point) {
    const item = this.model.shown[index];
    if (!item) return;
    if (!this.model.isSelected(index)) this.model.select(index);
    const menu = MENU.map((entry) => (entry.id === 'copy' ? { ...entry, enabled: this.service.port !== null } : entry));
    this.ui.showMenu(menu, point).then((choice) => {
      if (choice === 'play') this.open(item);
      else if (choice === 'reveal') this.reveal(item);
      else if (choice === 'copy') this.copyLink(item);
      else if (choice === 'hide') this.hideSelected();
      // The menu had the keyboard: the grid takes it back, so the arrows move the selection.
      this.library.focus();
    }, (error) => this.failed(null, error));
  }

  reveal(item) {
    this.call(host.modules.KestiApplicationService.showFileInFinder(item.path), (error) => (error.code === '-30'
      ? '“' + item.title + '” is no longer on the disk' : 'No file manager could show “' + item.title + '”'));
  }

  copyLink(item) {
    this.call(this.streamLink(item).then(async (link) => {
      await host.modules.Clipboard.setString(link);
      this.toast.say('Stream link copied: ' + link);
    }), 'Could not copy the stream link');
  }

  addFolder() {
    const adding = host.modules.DocumentPicker.pickFolders().then(async (chosen) => {
      const settings = this.service.settings;
      // A videos folder the desktop never made is no folder of the user's.
      const keepDefault = settings.foldersChosen || (await host.modules.FileSystem.exists(settings.folders[0]));
      const folders = keepDefault ? settings.folders : [];
      const added = chosen.filter((folder) => !folders.includes(folder));
      if (added.length === 0) return null;
      return this.service.setFolders([...folders, ...added]);
    });
    this.call(adding.finally(() => this.settings.refresh()), 'Could not add the folder');
  }
}
