// Finds the video files below the library folders.
const VIDEO_EXTENSIONS = new Set([
  '3gp', 'avi', 'divx', 'flv', 'm2ts', 'm4v', 'mkv', 'mov', 'mp4', 'mpeg', 'mpg', 'mts', 'ogv', 'rmvb',
  'ts', 'vob', 'webm', 'wmv',
]);
// Bounds the walk of a very deep tree.
const MAX_FOLDER_DEPTH = 32;

function extensionOf(name) {
  const dot = name.lastIndexOf('.');
  return dot > 0 ? name.slice(dot + 1).toLowerCase() : '';
}

function titleOf(name) {
  const dot = name.lastIndexOf('.');
  return dot > 0 ? name.slice(0, dot) : name;
}

// Folders that could not be read, with why: each is reported once until it reads again.
const unreadableFolders = new Map();

// Why the folder could not be read last time, or null.
function folderReadError(folder) {
  return unreadableFolders.get(folder) || null;
}

function noteFolderRead(folder, error) {
  if (!error) {
    unreadableFolders.delete(folder);
    return;
  }
  if (unreadableFolders.get(folder) === error.message) return;
  unreadableFolders.set(folder, error.message);
  Log.error('cannot read ' + folder + ': ' + error.message);
}

// `seen` holds the file ids (device and inode) of the folders and files listed so far, so an
// item reached again through a link (a loop, two links to one place, a hard link) is listed
// once. A video that is a link is recorded by the path it leads to, which the server opens
// without following links. A file still being written is left for when its writer is done.
async function scanFolder(folder, depth, found, seen, writing) {
  let entries;
  try {
    entries = await host.modules.FileSystem.listFolder(folder);
  } catch (error) {
    noteFolderRead(folder, error);
    found.unread.push(folder);
    return;
  }
  noteFolderRead(folder, null);
  found.folders.push(folder);
  entries.sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
  for (const entry of entries) {
    if (entry.name.startsWith('.') || seen.has(entry.fileId)) continue;
    if (entry.isDirectory) {
      if (depth < MAX_FOLDER_DEPTH) {
        seen.add(entry.fileId);
        await scanFolder(entry.path, depth + 1, found, seen, writing);
      }
    } else if (entry.isFile && VIDEO_EXTENSIONS.has(extensionOf(entry.name))) {
      seen.add(entry.fileId);
      const path = entry.isLink && entry.realPath ? entry.realPath : entry.path;
      if (writing.has(entry.path) || writing.has(path)) {
        found.writing.push(path);
        continue;
      }
      found.videos.push({
        path,
        title: titleOf(entry.name),
        extension: extensionOf(entry.name),
        size: entry.size,
        modified: entry.modified,
        fileId: entry.fileId,
      });
    }
  }
}

// The videos below the folders; the folders read, and those that could not be: what lay in
// these is not known to be gone, nor are the files still being written (`writing`, a Set).
async function findVideos(folders, writing = new Set()) {
  const found = { videos: [], folders: [], unread: [], writing: [] };
  const seen = new Set();
  for (const folder of folders) {
    // A folder that cannot be stated cannot be listed either: scanFolder reports it.
    const root = await host.modules.FileSystem.stat(folder).catch(() => null);
    if (root && seen.has(root.fileId)) continue;
    if (root) seen.add(root.fileId);
    await scanFolder(folder, 0, found, seen, writing);
  }
  return found;
}
