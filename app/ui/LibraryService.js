// During a scan the server follows the videos read so far, loading the record at most this often.
const PUBLISH_EVERY_MS = 2000;
// Scans that end this soon after a load (a copy of many files) wait this long since it.
const CHANGES_EVERY_MS = 1000;
// Unless the person chose otherwise: where every folder is watched, the rescan is a safety net.
const WATCHED_RESCAN_SECONDS = 600;
const UNWATCHED_RESCAN_SECONDS = 60;

// The library service: finds the videos of the library folders, serves them, announces the
// server and offers the library to TVs; watches the folders, rescans at once when they change
// or the settings do, and on an interval too. Listeners hear "library" (the entries changed),
// "progress" ({done, total, title}, or null when probing ends), "server" (the port, the error
// or the watching changed) and "notices" (what the person must be told changed).
class LibraryService extends Emitter {
  constructor(settings, catalog, serverName) {
    super();
    this.settings = settings;
    this.catalog = catalog;
    this.serverName = serverName;
    this.entries = [];
    // How many videos the server's record holds: the status says what clients see.
    this.served = 0;
    // What the server holds: its record by the digest of its text, the folders, and when it was loaded.
    this.publishedDigest = null;
    this.publishedFolders = null;
    this.publishedAt = 0;
    this.publishTimer = null;
    this.publishDue = 0;
    this.loading = Promise.resolve();
    this.failures = [];
    this.scanned = false;
    // The library folders the last scan could not read ({path, reason}).
    this.unreadFolders = [];
    this.port = null;
    this.serverError = null;
    this.announcer = null;
    // The server for TVs as it answered its start ({udn, name, port}), or why it could not start.
    this.tvServer = null;
    this.tvServerError = null;
    this.tvChange = Promise.resolve();
    this.serverChange = Promise.resolve();
    this.scan = null;
    this.scanAgain = false;
    this.timer = null;
    this.timerSeconds = null;
    // Whether the folders are watched yet; those whose changes may go unseen ({path, reason}),
    // and the files still being written, which wait for their writers.
    this.watching = false;
    this.unwatched = [];
    this.writing = new Set();
    // key -> text, in the order they came.
    this.notices = new Map();
  }

  // Something the person must know until it is cleared: shown in the window, and said once on
  // standard error, where a run without a window is read.
  addNotice(key, text) {
    if (this.notices.get(key) === text) return;
    this.notices.set(key, text);
    Log.error(text);
    this.emit('notices');
  }

  clearNotice(key) {
    if (this.notices.delete(key)) this.emit('notices');
  }

  // Hidden videos stay in the catalog, but neither the window nor the clients see them.
  visibleEntries() {
    const hidden = new Set(this.settings.hidden);
    return this.entries.filter((entry) => !hidden.has(entry.video.path));
  }

  record() {
    return makeVideoListInfo(this.serverName, this.visibleEntries());
  }

  // Answers once the server holds this record, also when the same record is still on its way.
  // A change is said (`told`) once the first scan has ended.
  publish(record, told = this.scanned) {
    this.cancelPublishing();
    // Made into text once, handed to both servers, and told from the last one by its digest.
    const argument = host.argumentText(record);
    // TVs see the folders themselves: a folder added with no video yet changes what they see.
    const folders = JSON.stringify(this.settings.folders);
    if (argument.digest !== this.publishedDigest || folders !== this.publishedFolders) {
      this.publishedDigest = argument.digest;
      this.publishedFolders = folders;
      this.publishedAt = Date.now();
      this.loading = loadRecord(argument, this.settings.folders).then(() => {
        this.served = record.items.length;
        if (told) Log.info('Library changed: serving ' + record.items.length + ' videos');
        this.emit('server');
      });
    }
    return this.loading;
  }

  // Loads what has been read so far once the last load is `every` milliseconds old: clients see
  // a first scan grow rather than an empty library until it ends. The server takes the record
  // before it listens too, so a change found while it starts is not lost.
  publishSoon(every = PUBLISH_EVERY_MS) {
    const due = this.publishedAt + every;
    if (this.publishTimer && this.publishDue <= due) return;
    this.cancelPublishing();
    this.publishDue = due;
    this.publishTimer = setTimeout(() => {
      this.publishTimer = null;
      this.publish(this.record()).catch((error) => Log.error('cannot load the record: ' + error.message));
    }, Math.max(0, due - Date.now()));
  }

  cancelPublishing() {
    if (this.publishTimer) clearTimeout(this.publishTimer);
    this.publishTimer = null;
  }

  // The folders are read while the server starts: finding a free port takes a moment.
  async start() {
    host.modules.Storage.constants.notices.forEach((text, index) => this.addNotice('storage' + index, text));
    this.entries = this.catalog.storedEntries();
    this.emit('library');
    host.addListener('FolderWatch', 'FoldersChanged', ({ changed, writing }) => {
      this.writing = new Set(writing);
      if (changed) this.rescan();
    });
    const firstScan = this.rescan();
    await this.changeServer(async () => {
      await this.startServer();
      await this.applyAnnouncing();
      await this.applyTvSharing();
    });
    await firstScan;
    await this.logServing();
    this.scheduleRescans();
  }

  // Where other devices reach the server: the first LAN address, or this computer alone.
  async serverURL() {
    const interfaces = await host.modules.DeviceInfo.getIPv4Addresses();
    return 'http://' + (interfaces.length > 0 ? interfaces[0].address : '127.0.0.1') + ':' + this.port;
  }

  async logServing() {
    if (this.port === null) return;
    const addresses = (await host.modules.DeviceInfo.getIPv4Addresses()).map((entry) => entry.address);
    const urls = ['127.0.0.1', ...addresses].map((address) => 'http://' + address + ':' + this.port + '/list');
    Log.info('Serving ' + this.served + ' videos on port ' + this.port + ': ' + urls.join(' '));
  }

  async startServer() {
    try {
      const record = this.record();
      // Counted before the wait: the server loads this record at once, and a scan ending
      // meanwhile loads a newer one after it.
      this.served = record.items.length;
      const argument = host.argumentText(record);
      this.publishedDigest = argument.digest;
      this.publishedFolders = JSON.stringify(this.settings.folders);
      this.publishedAt = Date.now();
      // TVs may find the library while the media server settles: it listens from the bind on.
      this.port = await startServer(argument, this.settings.folders, this.settings.port, (port) => this.applyTvSharing(port));
      this.serverError = null;
    } catch (error) {
      this.port = null;
      this.serverError = error.message;
      Log.error('cannot start the server: ' + error.message);
    }
    this.emit('server');
  }

  // Starts and restarts run one at a time, in the order asked: a port chosen while the first
  // start still looks for a free one would otherwise be taken over by that start.
  changeServer(step) {
    const done = this.serverChange.then(step);
    this.serverChange = done.catch(() => {});
    return done;
  }

  restartServer() {
    return this.changeServer(async () => {
      await this.stopAnnouncing();
      await this.applyTvSharing(null);
      if (this.port !== null) await stopServer();
      this.port = null;
      await this.startServer();
      await this.logServing();
      await this.applyAnnouncing();
      await this.applyTvSharing();
    });
  }

  async stopAnnouncing() {
    if (!this.announcer) return;
    await this.announcer.stop();
    this.announcer = null;
  }

  async applyAnnouncing() {
    const wanted = this.settings.announce && this.port !== null;
    if (!wanted) {
      await this.stopAnnouncing();
    } else if (!this.announcer) {
      this.announcer = new Announcer(this.serverName, this.port);
      await this.announcer.start().catch((error) => Log.error('cannot announce: ' + error.message));
    }
    this.emit('server');
  }

  // The server for TVs follows the settings and the media server's port (`port` when the media
  // server is still taking it); changes run one at a time, in the order asked. A new port or name
  // starts it again, as its description names both.
  applyTvSharing(port = this.port) {
    this.tvChange = this.tvChange.then(() => this.followTvSharing(port));
    return this.tvChange;
  }

  async followTvSharing(port) {
    const wanted = this.settings.tvSharing && port !== null;
    const current = this.tvServer;
    try {
      if (current && (!wanted || current.port !== port || current.chosenName !== this.settings.tvName)) {
        this.tvServer = null;
        await host.modules.KestiMediaServer.stopMediaServer();
      }
      if (wanted && !this.tvServer) {
        const started = await host.modules.KestiMediaServer.startMediaServer({ name: this.settings.tvName, httpPort: port });
        this.tvServer = { ...started, port, chosenName: this.settings.tvName };
        this.tvServerError = null;
        Log.info('Offering the library to TVs as "' + started.name + '"');
      }
    } catch (error) {
      this.tvServerError = error.message;
      Log.error('cannot offer the library to TVs: ' + error.message);
    }
    this.emit('server');
  }

  // How many TVs and players browsed the library in the last hour.
  async tvClients() {
    return this.tvServer ? host.modules.KestiMediaServer.mediaServerClients() : 0;
  }

  // The seconds between rescans: the person's choice, else long where every folder is watched.
  get rescanSeconds() {
    const chosen = this.settings.rescanChoice;
    if (chosen) return chosen;
    return this.watching && this.unwatched.length === 0 ? WATCHED_RESCAN_SECONDS : UNWATCHED_RESCAN_SECONDS;
  }

  scheduleRescans() {
    if (this.timer) clearInterval(this.timer);
    this.timerSeconds = this.rescanSeconds;
    this.timer = setInterval(() => this.rescan(), this.timerSeconds * 1000);
  }

  // Watches the folders a scan read. A folder watched only now may have changed since it was
  // read: answers whether to read them again.
  async watchFolders(folders) {
    let answer;
    try {
      answer = await host.modules.FolderWatch.watchFolders(folders);
    } catch (error) {
      answer = { added: 0, periodic: folders.map((path) => ({ path, reason: 'error', message: error.message })) };
    }
    const unwatched = this.libraryFoldersOf(answer.periodic);
    const said = JSON.stringify(this.unwatched);
    this.watching = true;
    this.unwatched = unwatched;
    if (JSON.stringify(unwatched) !== said) {
      for (const { path, reason } of unwatched) {
        Log.info('Checking ' + path + ' ' + everyText(this.rescanSeconds) + ' for new videos: ' + reason);
      }
      this.emit('server');
    }
    if (this.timer && this.timerSeconds !== this.rescanSeconds) this.scheduleRescans();
    return answer.added > 0;
  }

  // The library folders that hold folders whose changes may go unseen, each with the reason in
  // plain words (the first one found).
  libraryFoldersOf(periodic) {
    const reasons = new Map();
    for (const { path, reason, message } of periodic) {
      const folder = this.settings.folders.find((each) => path === each || path.startsWith(each + '/')) || path;
      if (reasons.has(folder)) continue;
      if (reason === 'limit') reasons.set(folder, "the system's limit of watched folders is reached");
      else if (reason === 'network') reasons.set(folder, 'it is on the network, where changes made by other computers go untold');
      else reasons.set(folder, 'it cannot be watched (' + message + ')');
    }
    return [...reasons].map(([path, reason]) => ({ path, reason }));
  }

  // One scan at a time; a request during a scan runs one more scan after it.
  rescan() {
    if (this.scan) {
      this.scanAgain = true;
      return this.scan;
    }
    this.scan = (async () => {
      do {
        this.scanAgain = false;
        try {
          await this.scanOnce();
        } catch (error) {
          Log.error('rescan failed: ' + error.message);
        }
      } while (this.scanAgain);
      this.scan = null;
    })();
    return this.scan;
  }

  async scanOnce() {
    const firstScan = !this.scanned;
    const found = await findVideos(this.settings.folders, this.writing);
    this.unreadFolders = found.unread.filter((path) => this.settings.folders.includes(path))
      .map((path) => ({ path, reason: folderReadError(path) || 'cannot list ' + path }));
    if (await this.watchFolders(found.folders)) this.scanAgain = true;
    const result = await this.catalog.update(found, {
      renamed: (pairs) => this.keepHiddenAcrossRenames(pairs),
      cached: (entries) => {
        this.entries = entries;
        this.emit('library');
      },
      probing: (done, total, video) => this.emit('progress', { done, total, title: fileNameOf(video.path) }),
      probed: (entry) => {
        this.entries.push(entry);
        this.emit('library');
        this.publishSoon();
      },
    });
    this.entries = result.entries;
    // A full disk is one notice, not a failure of every new video.
    this.failures = result.failures.filter((failure) => failure.passing !== 'disk');
    if (result.diskFull) {
      this.addNotice('disk', "The disk holding Corvanto's data is full: new videos will be added once there is room.");
    } else {
      this.clearNotice('disk');
    }
    this.scanned = true;
    this.emit('progress', null);
    this.emit('library');
    // The first scan is told by the "Serving" line. A change after a calm is served at once;
    // scans that follow each other closely (a copy of many files) load the record once a second.
    if (firstScan || Date.now() - this.publishedAt >= CHANGES_EVERY_MS) await this.publish(this.record(), !firstScan);
    else this.publishSoon(CHANGES_EVERY_MS);
    await result.saved;
  }

  // A hidden video stays hidden under its new name.
  async keepHiddenAcrossRenames(pairs) {
    const moved = new Map(pairs);
    const hidden = this.settings.hidden;
    if (hidden.some((path) => moved.has(path))) await this.settings.update({ hidden: hidden.map((path) => moved.get(path) || path) });
  }

  async setFolders(folders) {
    await this.settings.setFolders(folders);
    await this.rescan();
  }

  async setHidden(paths) {
    await this.settings.update({ hidden: paths });
    this.emit('library');
    await this.publish(this.record());
  }

  async setAnnounce(announce) {
    await this.settings.update({ announce });
    await this.applyAnnouncing();
  }

  async setTvSharing(tvSharing) {
    await this.settings.update({ tvSharing });
    await this.applyTvSharing();
  }

  async setTvName(tvName) {
    await this.settings.update({ tvName });
    await this.applyTvSharing();
  }

  async setPort(port) {
    await this.settings.update({ port });
    await this.restartServer();
  }

  async setRescanSeconds(seconds) {
    await this.settings.update({ rescanSeconds: seconds });
    this.scheduleRescans();
  }
}
