// Gives every video a stable id, probes what is new or changed and builds the video list info
// record that the media server hands to clients.
const IDS_KEY = 'videoIds';
const PROBES_KEY = 'videoProbes';
// Fixed width, so that no listed name ends with another one (the server matches by suffix).
const ID_WIDTH = 8;
const THUMBNAIL_WIDTH = 480;

function fileURL(path) {
  return 'file://' + path.split('/').map(encodeURIComponent).join('/');
}

class Catalog {
  static async open() {
    const catalog = new Catalog();
    const ids = await readStoredObject(IDS_KEY);
    catalog.ids = ids.byPath && typeof ids.byPath === 'object' ? ids.byPath : {};
    catalog.nextId = Number.isInteger(ids.next) ? ids.next : 1;
    for (const id of Object.values(catalog.ids)) catalog.nextId = Math.max(catalog.nextId, id + 1);
    catalog.probes = await readStoredObject(PROBES_KEY);
    // Failures are reported once per run and file version, not at every rescan.
    catalog.reported = new Map();
    return catalog;
  }

  idFor(path) {
    if (!(path in this.ids)) {
      this.ids[path] = this.nextId;
      this.nextId += 1;
    }
    return String(this.ids[path]).padStart(ID_WIDTH, '0');
  }

  async save() {
    await host.modules.Storage.setItem(IDS_KEY, JSON.stringify({ next: this.nextId, byPath: this.ids }));
    await host.modules.Storage.setItem(PROBES_KEY, JSON.stringify(this.probes));
  }

  // The earlier result for this version of the file, a failure included; null when it needs a
  // probe. `thumbnails` holds the thumbnail files that exist.
  cachedProbe(video, thumbnails) {
    const probe = this.probes[video.path];
    if (!probe || probe.size !== video.size || probe.modified !== video.modified) return null;
    if (probe.failure) return probe;
    return thumbnails.has(probe.thumbnailPath) ? probe : null;
  }

  // One listing per thumbnail folder instead of a question per video: a library of thousands
  // would otherwise keep the main loop busy with answers.
  async existingThumbnails() {
    const folders = new Set();
    for (const probe of Object.values(this.probes)) {
      if (probe.thumbnailPath) folders.add(probe.thumbnailPath.slice(0, probe.thumbnailPath.lastIndexOf('/')));
    }
    const thumbnails = new Set();
    for (const folder of folders) {
      const entries = await host.modules.FileSystem.listFolder(folder).catch(() => []);
      for (const entry of entries) thumbnails.add(entry.path);
    }
    return thumbnails;
  }

  // A new probe of a changed file keeps the day the file joined the library.
  addedOf(video) {
    const earlier = this.probes[video.path];
    return earlier && earlier.added > 0 ? earlier.added : Date.now();
  }

  // The entries of the last scan as stored, for showing the library before the folders are read.
  storedEntries() {
    const entries = [];
    for (const [path, probe] of Object.entries(this.probes)) {
      if (probe.failure || !(path in this.ids)) continue;
      const name = fileNameOf(path);
      const video = { path, title: titleOf(name), extension: extensionOf(name), size: probe.size, modified: probe.modified };
      entries.push({ video, id: this.idFor(path), probe });
    }
    return entries;
  }

  async probe(video, id) {
    const added = this.addedOf(video);
    try {
      const info = await host.modules.KestiFFmpeg.fetchVideoInfo({
        videoPath: fileURL(video.path),
        thumbnailName: id + '.jpg',
        thumbnailWidth: THUMBNAIL_WIDTH,
      });
      return {
        size: video.size,
        modified: video.modified,
        width: info.videoWidth,
        height: info.videoHeight,
        duration: info.videoDuration,
        thumbnailPath: info.thumbnailPath,
        added,
      };
    } catch (error) {
      return { size: video.size, modified: video.modified, added, failure: error.message };
    }
  }

  // A file that cannot be probed is left out of the list, with one error line per run.
  reportFailure(video, probe) {
    const version = probe.size + ':' + probe.modified;
    if (this.reported.get(video.path) === version) return;
    this.reported.set(video.path, version);
    Log.error('cannot probe ' + video.path + ': ' + probe.failure);
  }

  // Probes what needs it and forgets what is gone. `listener.cached(entries)` hears what needed
  // no probe, `listener.probing(done, total, video)` each step and `listener.probed(entry)` each
  // result. Answers the readable entries in scan order and the failures with their reasons.
  async update(videos, listener = {}) {
    const entries = [];
    const pending = [];
    const thumbnails = await this.existingThumbnails();
    for (const video of videos) {
      const entry = { video, id: this.idFor(video.path), probe: this.cachedProbe(video, thumbnails) };
      (entry.probe ? entries : pending).push(entry);
    }
    if (listener.cached) listener.cached(entries.filter((entry) => !entry.probe.failure));
    let count = 0;
    for (const entry of pending) {
      count += 1;
      Log.progress('Probing ' + count + '/' + pending.length + ': ' + entry.video.path);
      if (listener.probing) listener.probing(count, pending.length, entry.video);
      entry.probe = await this.probe(entry.video, entry.id);
      this.probes[entry.video.path] = entry.probe;
      entries.push(entry);
      if (listener.probed && !entry.probe.failure) listener.probed(entry);
    }
    Log.endProgress();
    const present = new Set(videos.map((video) => video.path));
    for (const path of Object.keys(this.probes)) {
      if (!present.has(path)) delete this.probes[path];
    }
    await this.save();
    const order = new Map(videos.map((video, index) => [video.path, index]));
    entries.sort((a, b) => order.get(a.video.path) - order.get(b.video.path));
    const failures = [];
    for (const entry of entries) {
      if (!entry.probe.failure) continue;
      this.reportFailure(entry.video, entry.probe);
      failures.push({ path: entry.video.path, reason: entry.probe.failure });
    }
    return { entries: entries.filter((entry) => !entry.probe.failure), failures };
  }
}

function makeVideoListInfo(serverName, entries) {
  return {
    name: serverName,
    items: entries.map(({ video, id, probe }) => ({
      id: Number(id),
      title: video.title,
      duration: probe.duration,
      size: probe.size,
      width: probe.width,
      height: probe.height,
      videopath: '/video/' + id + '.' + video.extension,
      videopathreal: video.path,
      posterpath: '/post/' + id + '.jpg',
      posterpathreal: probe.thumbnailPath,
    })),
  };
}
