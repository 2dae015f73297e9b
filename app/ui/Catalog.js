// Gives every video a stable id, probes what is new or changed and builds the video list info
// record that the media server hands to clients.
const IDS_KEY = 'videoIds';
const PROBES_KEY = 'videoProbes';
// Fixed width, so that no listed name ends with another one (the server matches by suffix).
const ID_WIDTH = 8;
const THUMBNAIL_WIDTH = 480;
const THUMBNAIL_NAME = /^(\d+)\.jpg$/;
// KestiFFmpeg's codes for a video that is not there, for one it could not read, for a disk with
// no room for thumbnails and for a KestiFFmpeg that could not be loaded.
const NO_SUCH_VIDEO = '-101';
const UNREADABLE = '-102';
const NO_ROOM_FOR_THUMBNAILS = '-103';
const NO_PROBING = '-104';
// A video missing at this many scans in a row, from a folder that was read, is forgotten.
const SCANS_BEFORE_FORGETTING = 2;
// Failures stored by runs that kept passing ones too lack this mark and are probed again.
const FAILURE_RULE = 2;

// A script path that is not UTF-8 is a file URL already.
function fileURL(path) {
  if (path.startsWith('file://')) return path;
  return 'file://' + path.split('/').map(encodeURIComponent).join('/');
}

class Catalog {
  static async open() {
    const catalog = new Catalog();
    const ids = await readStoredObject(IDS_KEY);
    catalog.ids = ids.byPath && typeof ids.byPath === 'object' ? ids.byPath : {};
    catalog.nextId = Number.isInteger(ids.next) ? ids.next : 1;
    catalog.thumbnailFolder = typeof ids.thumbnailFolder === 'string' ? ids.thumbnailFolder : null;
    for (const id of Object.values(catalog.ids)) catalog.nextId = Math.max(catalog.nextId, id + 1);
    catalog.probes = await readStoredObject(PROBES_KEY);
    // Each file's failure is reported once per run and state, not at every rescan.
    catalog.reported = new Map();
    // How many scans in a row found each missing path missing.
    catalog.missing = new Map();
    catalog.saveFailure = null;
    return catalog;
  }

  idFor(path) {
    if (!(path in this.ids)) {
      this.ids[path] = this.nextId;
      this.nextId += 1;
    }
    return String(this.ids[path]).padStart(ID_WIDTH, '0');
  }

  // A failed save (a full disk) keeps the catalog in memory and is said once; the next scan
  // tries again.
  async save() {
    try {
      const ids = { next: this.nextId, byPath: this.ids, thumbnailFolder: this.thumbnailFolder };
      await host.modules.Storage.setItem(IDS_KEY, JSON.stringify(ids));
      await host.modules.Storage.setItem(PROBES_KEY, JSON.stringify(this.probes));
      this.saveFailure = null;
    } catch (error) {
      if (this.saveFailure !== error.message) Log.error('cannot save the library: ' + error.message);
      this.saveFailure = error.message;
    }
  }

  // The earlier result for this version of the file, a failure included; null when it needs a
  // probe. `thumbnails` holds the thumbnail files that exist.
  cachedProbe(video, thumbnails) {
    const probe = this.probes[video.path];
    if (!probe || probe.size !== video.size || probe.modified !== video.modified) return null;
    if (probe.failure) return probe.rule === FAILURE_RULE ? probe : null;
    return thumbnails.has(probe.thumbnailPath) ? probe : null;
  }

  // One listing per thumbnail folder instead of a question per video: a library of thousands
  // would otherwise keep the main loop busy with answers.
  async existingThumbnails() {
    const folders = new Set(this.thumbnailFolder ? [this.thumbnailFolder] : []);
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
      const probe = {
        size: video.size,
        modified: video.modified,
        fileId: video.fileId,
        width: info.videoWidth,
        height: info.videoHeight,
        duration: info.videoDuration,
        thumbnailPath: info.thumbnailPath,
        added,
      };
      this.thumbnailFolder = info.thumbnailPath.slice(0, info.thumbnailPath.lastIndexOf('/'));
      return probe;
    } catch (error) {
      const passing = await passingFailure(video, error);
      const failure = { size: video.size, modified: video.modified, added, failure: error.message, code: error.code };
      return passing ? { ...failure, passing } : { ...failure, rule: FAILURE_RULE };
    }
  }

  // A file that cannot be probed is left out of the list, with one error line per run and
  // reason: a file failing again as it grows is not said again.
  reportFailure(video, probe) {
    if (this.reported.get(video.path) === probe.failure) return;
    this.reported.set(video.path, probe.failure);
    Log.error('cannot probe ' + video.path + ': ' + probe.failure + (probe.passing ? ' (will try again)' : ''));
  }

  // A video that went from one path as another appeared with the same file id, size and date
  // was renamed or moved within the library: the new path keeps its id, probe and thumbnail.
  // The date tells a rename from a new file given the inode of one just deleted. Answers the
  // [from, to] pairs.
  followRenames(videos, absent) {
    const gone = new Map();
    const keyOf = ({ fileId, size, modified }) => fileId + '/' + size + '/' + modified;
    for (const path of absent) {
      const probe = this.probes[path];
      if (probe && probe.fileId) gone.set(keyOf(probe), path);
    }
    const renamed = [];
    for (const video of videos) {
      const from = gone.get(keyOf(video));
      if (!from || video.path in this.ids) continue;
      gone.delete(keyOf(video));
      this.ids[video.path] = this.ids[from];
      this.probes[video.path] = this.probes[from];
      delete this.ids[from];
      delete this.probes[from];
      this.missing.delete(from);
      this.reported.delete(from);
      renamed.push([from, video.path]);
    }
    return renamed;
  }

  // Paths the catalog knows that are not among `videos` and lay in folders that were read.
  absentPaths(found) {
    const present = new Set(found.videos.map((video) => video.path));
    const kept = new Set(found.writing);
    const unknown = (path) => kept.has(path) || found.unread.some((folder) => path.startsWith(folder + '/'));
    return Object.keys(this.ids).filter((path) => !present.has(path) && !unknown(path));
  }

  // Probes what needs it and forgets what is gone; `found` is what findVideos answers.
  // `listener.renamed(pairs)` hears the renamed paths first ([from, to]; it may answer a promise
  // to wait for), `listener.cached(entries)` what needed no probe, `listener.probing(done,
  // total, video)` each step and `listener.probed(entry)` each result. Answers the readable
  // entries in scan order, the failures with their reasons, whether the thumbnails' disk is
  // full, the renamed paths and a promise of the catalog's save. A failure that may pass
  // (`passing`: "disk" for a full disk, "library" when KestiFFmpeg could not be loaded,
  // "changing" for a file that went or changed while it was read) is not kept, so the next scan
  // probes the file again.
  async update(found, listener = {}) {
    const { videos } = found;
    const entries = [];
    const pending = [];
    const thumbnails = await this.existingThumbnails();
    const renamed = this.followRenames(videos, this.absentPaths(found));
    if (renamed.length > 0 && listener.renamed) await listener.renamed(renamed);
    for (const video of videos) {
      const entry = { video, id: this.idFor(video.path), probe: this.cachedProbe(video, thumbnails) };
      // Probes kept by earlier versions lack the file id that tells a rename.
      if (entry.probe) entry.probe.fileId = video.fileId;
      (entry.probe ? entries : pending).push(entry);
    }
    if (listener.cached) listener.cached(entries.filter((entry) => !entry.probe.failure));
    let count = 0;
    for (const entry of pending) {
      count += 1;
      Log.progress('Probing ' + count + '/' + pending.length + ': ' + entry.video.path);
      if (listener.probing) listener.probing(count, pending.length, entry.video);
      entry.probe = await this.probe(entry.video, entry.id);
      if (!entry.probe.passing) this.probes[entry.video.path] = entry.probe;
      entries.push(entry);
      if (listener.probed && !entry.probe.failure) listener.probed(entry);
    }
    Log.endProgress();
    await this.forgetRemoved(this.absentPaths(found), thumbnails);
    // Clients need not wait for the disk: the caller waits for `saved` once they are served.
    const saved = this.save();
    const order = new Map(videos.map((video, index) => [video.path, index]));
    entries.sort((a, b) => order.get(a.video.path) - order.get(b.video.path));
    const failures = [];
    for (const entry of entries) {
      if (!entry.probe.failure) {
        this.reported.delete(entry.video.path);
        continue;
      }
      // A full disk is said once for the whole library, not once per video.
      if (entry.probe.passing !== 'disk') this.reportFailure(entry.video, entry.probe);
      failures.push({
        path: entry.video.path, reason: entry.probe.failure, passing: entry.probe.passing, size: entry.probe.size,
        code: entry.probe.code,
      });
    }
    const diskFull = failures.some((failure) => failure.passing === 'disk');
    return { entries: entries.filter((entry) => !entry.probe.failure), failures, diskFull, renamed, saved };
  }

  // What is gone from a folder that was read leaves the library: its probe at once, its id and
  // thumbnail once it has been missing for a few scans (a file moved out and back keeps them).
  // What lay in a folder that could not be read (a disk not mounted) is kept as it is.
  async forgetRemoved(absent, thumbnails) {
    const gone = new Set(absent);
    for (const path of this.missing.keys()) if (!gone.has(path)) this.missing.delete(path);
    for (const path of absent) {
      const scans = (this.missing.get(path) || 0) + 1;
      delete this.probes[path];
      this.reported.delete(path);
      if (scans < SCANS_BEFORE_FORGETTING) {
        this.missing.set(path, scans);
        continue;
      }
      this.missing.delete(path);
      delete this.ids[path];
    }
    // Thumbnails of no video (forgotten just now, or left by an earlier run) are removed.
    const kept = new Set(Object.values(this.ids));
    for (const path of thumbnails) {
      const name = THUMBNAIL_NAME.exec(path.slice(path.lastIndexOf('/') + 1));
      if (!name || kept.has(Number(name[1]))) continue;
      await host.modules.FileSystem.removeDataFile(path).catch((error) => Log.error(error.message));
    }
  }
}

// Whether a failed probe may pass: the thumbnails' disk is full, KestiFFmpeg could not be loaded,
// or the file went or changed while it was read (a copy or download in progress). A failure is
// kept against the file's size and date, so a file that changes later is probed again anyway.
async function passingFailure(video, error) {
  if (error.code === NO_ROOM_FOR_THUMBNAILS) return 'disk';
  if (error.code === NO_PROBING) return 'library';
  if (error.code === NO_SUCH_VIDEO) return 'changing';
  const now = await host.modules.FileSystem.stat(video.path).catch(() => null);
  return !now || now.size !== video.size || now.modified !== video.modified ? 'changing' : null;
}

// Why a file could not be read, in plain words: KestiFFmpeg says no more than that it failed,
// which an empty file, a damaged one and one that holds no picture all give.
function unreadableReason({ size, code, reason }) {
  if (size === 0) return 'Empty file';
  if (code === UNREADABLE) return 'Damaged, incomplete or not a video';
  if (code === NO_PROBING) return 'Corvanto cannot read videos now: ' + reason;
  return reason;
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
      added: timeAdded(probe),
    })),
  };
}
