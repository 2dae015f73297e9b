// The settings, as a panel beside the library. Every change applies at once and is kept.
const MOST_LISTED = 200;
// The hidden videos scroll in a list this many rows high at most.
const HIDDEN_ROW_HEIGHT = 36;
const HIDDEN_ROWS_SHOWN = 8;
const QR_CODE_SIZE = 168;
const PANEL_WIDTH = 384;

// Said by the fields that take effect when left, so that a value typed is never taken for one in force.
const APPLIED_WHEN = 'Applied when you press Return or leave the field';

class SettingsPanel {
  // `actions`: addFolder(), close(), failed(what, error).
  constructor(ui, service, actions) {
    this.ui = ui;
    this.service = service;
    this.actions = actions;
    this.view = ui.create('view', { className: 'cv-settings', direction: 'column', width: PANEL_WIDTH, visible: false });
    const top = ui.create('view', { className: 'cv-settings-top', direction: 'row', align: 'center' });
    top.append(ui.create('text', { className: 'cv-settings-title', text: 'Settings', grow: true }))
      .append(makeButton(ui, 'Done', ['small'], () => actions.close()));
    const body = ui.create('view', { className: 'cv-settings-body', direction: 'column', gap: 8 });
    this.view.append(top).append(ui.create('scroll', { grow: true }).append(body));

    body.append(this.sectionTitle('Library folders'));
    this.folders = ui.create('view', { direction: 'column', gap: 4 });
    body.append(this.folders).append(this.leftAligned(makeButton(ui, 'Add folder…', [], () => actions.addFolder())));

    body.append(this.sectionTitle('Network'));
    this.announce = ui.create('switch', { onChange: ({ value }) => this.run(service.setAnnounce(value)) });
    body.append(this.labelled('Announce on the network', this.announce));
    this.announceNote = ui.create('text', { className: 'cv-note', wrap: true });
    body.append(this.announceNote);
    this.port = ui.create('input', {
      placeholder: 'Automatic', width: 112, tooltip: APPLIED_WHEN,
      onSubmit: ({ text }) => this.submitPort(text),
      onBlur: ({ text }) => this.submitPort(text),
    });
    body.append(this.labelled('Port', this.port));
    this.portNote = ui.create('text', { className: 'cv-note', wrap: true });
    body.append(this.portNote);

    body.append(this.sectionTitle('Library'));
    this.rescan = ui.create('input', {
      width: 112, tooltip: APPLIED_WHEN,
      onSubmit: ({ text }) => this.submitRescan(text),
      onBlur: ({ text }) => this.submitRescan(text),
    });
    body.append(this.labelled('Look for new videos every (seconds)', this.rescan));
    this.rescanNote = ui.create('text', { className: 'cv-note', wrap: true, visible: false });
    body.append(this.rescanNote);
    this.watchNote = ui.create('text', { className: 'cv-note', wrap: true, visible: false });
    body.append(this.watchNote);
    this.login = ui.create('switch', { onChange: ({ value }) => this.run(this.setStartAtLogin(value)) });
    body.append(this.labelled('Start at login', this.login));

    this.hiddenTitle = this.sectionTitle('Hidden videos');
    // All of them, however many: the list makes rows only for those in sight.
    this.hiddenPaths = [];
    this.hidden = ui.create('grid', {
      className: 'cv-hidden-list', count: 0, minCellWidth: 200, cellHeight: HIDDEN_ROW_HEIGHT, visible: false,
      onBindCell: (cell, index) => this.bindHidden(cell, index),
    });
    this.showAll = makeButton(ui, 'Show all again', ['small'], () => this.run(service.setHidden([])));
    body.append(this.hiddenTitle).append(this.hidden).append(this.leftAligned(this.showAll));

    this.failuresTitle = this.sectionTitle('Could not read');
    this.failures = ui.create('view', { direction: 'column', gap: 8 });
    body.append(this.failuresTitle).append(this.failures);

    body.append(this.sectionTitle('When the window is closed'));
    this.keepServing = ui.create('switch', { onChange: ({ value }) => this.run(service.settings.update({ keepServing: value })) });
    body.append(this.labelled('Keep serving in the background', this.keepServing));
    body.append(ui.create('text', {
      className: 'cv-note', wrap: true,
      text: 'Corvanto goes on serving with no window, as after a start at login. Open Corvanto again to see this window; Ctrl+Q quits.',
    }));

    body.append(this.sectionTitle('TVs and media players'));
    this.tvSharing = ui.create('switch', { onChange: ({ value }) => this.run(service.setTvSharing(value)) });
    body.append(this.labelled('Share with TVs and media players (DLNA)', this.tvSharing));
    this.tvName = ui.create('input', {
      placeholder: 'Corvanto on this computer', width: 176,
      onSubmit: ({ text }) => this.run(service.setTvName(text.trim())),
    });
    body.append(this.labelled('Name TVs show', this.tvName));
    this.tvNote = ui.create('text', { className: 'cv-note', wrap: true });
    body.append(this.tvNote);

    body.append(this.sectionTitle('On a phone or tablet'));
    this.qrCode = ui.create('image', { className: 'cv-qr-code', width: QR_CODE_SIZE, height: QR_CODE_SIZE, fit: 'contain' });
    body.append(this.leftAligned(this.qrCode));
    this.addressNote = ui.create('text', { className: 'cv-note', wrap: true, selectable: true });
    body.append(this.addressNote);
  }

  bindHidden(cell, index) {
    if (!cell.parts) {
      cell.parts = { name: this.ui.create('text', { ellipsize: 'middle', grow: true }) };
      cell.set({ className: 'cv-row', direction: 'row', gap: 8, align: 'center' });
      // The row shows another path later: the button reads the one it shows when pressed.
      cell.append(cell.parts.name).append(makeButton(this.ui, 'Show again', ['small'], () => {
        this.run(this.service.setHidden(this.service.settings.hidden.filter((each) => each !== cell.path)));
      }));
    }
    cell.path = this.hiddenPaths[index];
    cell.parts.name.set({ text: fileNameOf(cell.path), tooltip: cell.path });
  }

  // The address other devices open, as text and as a QR code for a phone's camera.
  showAddress(url) {
    if (url === this.shownAddress) return;
    this.shownAddress = url;
    this.addressNote.set({ text: 'Scan the code with the camera, or open ' + url + ' in a web browser on the same network.' });
    host.modules.QRCode.imageForText(url + '/').then((path) => {
      if (this.shownAddress === url) this.qrCode.set({ src: path });
    }, (error) => this.actions.failed(null, error));
  }

  sectionTitle(text) {
    return this.ui.create('text', { className: 'cv-section-title', text, textAlign: 'start' });
  }

  labelled(label, control) {
    const row = this.ui.create('view', { className: 'cv-row', direction: 'row', gap: 8, align: 'center' });
    return row.append(this.ui.create('text', { text: label, grow: true, wrap: true })).append(control);
  }

  leftAligned(view) {
    const row = this.ui.create('view', { direction: 'row' });
    return row.append(view).append(makeSpacer(this.ui));
  }

  // A failed change is said where it was made, and the panel shows what holds now.
  run(change, what = 'Could not change the setting') {
    change.catch((error) => this.actions.failed(what, error)).finally(() => this.refresh());
  }

  get isOpen() {
    return this.open === true;
  }

  // Beside the library, or over it in the window's whole width when the window is narrow.
  setFull(full) {
    this.view.set({ width: full ? null : PANEL_WIDTH, grow: full });
  }

  setOpen(open) {
    this.open = open;
    this.view.set({ visible: open });
    if (open) {
      this.refresh();
      host.modules.LoginItem.isEnabled().then((enabled) => this.login.set({ value: enabled }), (error) => this.actions.failed(null, error));
    }
  }

  async setStartAtLogin(enabled) {
    await host.modules.LoginItem.setEnabled(enabled);
    this.login.set({ value: await host.modules.LoginItem.isEnabled() });
  }

  // Return and leaving the field both apply it; a value in force already changes nothing, and
  // one refused gives way to the value in force.
  submitPort(text) {
    const trimmed = text.trim();
    const inForce = this.service.settings.port === null ? '' : String(this.service.settings.port);
    if (trimmed === inForce) return;
    const port = trimmed === '' ? null : Number(trimmed);
    if (port !== null && !(Number.isInteger(port) && port >= 1024 && port <= 65535)) {
      this.portNote.set({ text: 'A port is a whole number from 1024 to 65535; leave it empty to choose one automatically.' });
      this.port.set({ value: inForce });
      return;
    }
    this.run(this.service.setPort(port));
  }

  submitRescan(text) {
    const inForce = String(this.service.rescanSeconds);
    if (text.trim() === inForce) return;
    const seconds = Number(text.trim());
    if (!(Number.isInteger(seconds) && seconds >= 10 && seconds <= 86400)) {
      this.rescanNote.set({ text: 'Choose a whole number of seconds from 10 to 86400.', visible: true });
      this.rescan.set({ value: inForce });
      return;
    }
    this.rescanNote.set({ visible: false });
    this.run(this.service.setRescanSeconds(seconds));
  }

  // Whether new videos show at once, or which folders wait for the next rescan and why.
  refreshWatching() {
    const service = this.service;
    if (!service.watching) {
      this.watchNote.set({ visible: false });
      return;
    }
    const every = everyText(service.rescanSeconds);
    const text = service.unwatched.length === 0
      ? 'New videos show as soon as they are in a library folder; every folder is also read again ' + every + '.'
      : service.unwatched.map(({ path, reason }) => path + ' is checked for new videos ' + every + ', as ' + reason + '.').join('\n');
    this.watchNote.set({ text, visible: true });
  }

  // Whether TVs find the library, under which name, and how many of them browsed it lately.
  refreshTvSharing() {
    const settings = this.service.settings;
    const server = this.service.tvServer;
    this.tvSharing.set({ value: settings.tvSharing });
    this.tvName.set({ value: settings.tvName, placeholder: server && !settings.tvName ? server.name : 'Corvanto on this computer' });
    let note = 'TVs, consoles and players such as VLC list this library among their sources.';
    if (settings.tvSharingForcedOff) note = 'Off for this run: Corvanto was started with --no-upnp.';
    else if (this.service.tvServerError && !server) note = 'TVs cannot be offered the library: ' + this.service.tvServerError;
    this.tvNote.set({ text: note });
    if (!server) return;
    this.service.tvClients().then((count) => {
      if (this.service.tvServer !== server || !this.open) return;
      let browsed = 'No TV or player has browsed it in the last hour.';
      if (count === 1) browsed = '1 device browsed it in the last hour.';
      else if (count > 1) browsed = formatCount(count) + ' devices browsed it in the last hour.';
      this.tvNote.set({ text: 'TVs see "' + server.name + '". ' + browsed });
    }, (error) => this.actions.failed(null, error));
  }

  replaceRows(container, rows) {
    if (container.rows) for (const row of container.rows) row.remove();
    container.rows = rows;
    for (const row of rows) container.append(row);
  }

  // Rebuilds what can change from outside: folders, server, hidden videos and failures.
  refresh() {
    if (!this.open) return;
    const ui = this.ui;
    const settings = this.service.settings;
    this.replaceRows(this.folders, settings.folders.map((folder) => {
      const row = ui.create('view', { className: 'cv-row', direction: 'row', gap: 8, align: 'center' });
      row.append(ui.create('text', { text: folder, tooltip: folder, ellipsize: 'middle', grow: true }));
      row.append(makeButton(ui, 'Remove', ['small'], () => {
        this.run(this.service.setFolders(settings.folders.filter((each) => each !== folder)));
      }));
      return row;
    }));
    if (settings.folders.length === 0) {
      this.replaceRows(this.folders, [ui.create('text', { className: 'cv-note', text: 'No folders yet.' })]);
    }

    this.announce.set({ value: settings.announce });
    this.announceNote.set({
      text: settings.announceForcedOff
        ? 'Off for this run: Corvanto was started with --no-announce.'
        : 'TVs and phones on this network find this computer by itself.',
    });
    this.port.set({ value: settings.port === null ? '' : String(settings.port) });
    this.portNote.set({
      text: this.service.serverError
        ? 'The server could not start: ' + this.service.serverError
        : this.service.port === null ? '' : 'Serving on port ' + this.service.port + '. Empty means the first free port from 8090.',
    });
    this.rescan.set({ value: String(this.service.rescanSeconds) });
    this.keepServing.set({ value: settings.keepServing === true });
    this.refreshWatching();
    this.refreshTvSharing();

    const hidden = settings.hidden;
    this.hiddenTitle.set({ text: 'Hidden videos (' + formatCount(hidden.length) + ')', visible: hidden.length > 0 });
    this.showAll.set({ visible: hidden.length > 1 });
    this.hiddenPaths = hidden;
    this.hidden.set({ count: hidden.length, height: Math.min(hidden.length, HIDDEN_ROWS_SHOWN) * HIDDEN_ROW_HEIGHT, visible: hidden.length > 0 });
    this.hidden.rebind();

    const failures = this.service.failures;
    this.failuresTitle.set({ text: 'Could not read (' + formatCount(failures.length) + ')', visible: failures.length > 0 });
    this.replaceRows(this.failures, failures.slice(0, MOST_LISTED).map((failure) => {
      const row = ui.create('view', { className: 'cv-row', direction: 'row', gap: 8, align: 'center', tooltip: failure.path });
      const text = ui.create('view', { direction: 'column', gap: 0, grow: true });
      text.append(ui.create('text', { text: fileNameOf(failure.path), ellipsize: 'middle' }));
      text.append(ui.create('text', { className: 'cv-failure-reason', text: unreadableReason(failure), wrap: true }));
      row.append(text);
      row.append(makeButton(ui, 'Show in Files', ['small'], () => {
        this.run(host.modules.KestiApplicationService.showFileInFinder(failure.path), 'Could not show the file in Files');
      }));
      return row;
    }));
  }
}
