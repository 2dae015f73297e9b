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

// `seen` holds the file paths listed so far and the file ids of the folders walked, so a
// folder reached again through a link (a loop, or two links to one place) is walked once.
async function scanFolder(folder, depth, found, seen) {
  let entries;
  try {
    entries = await host.modules.FileSystem.listFolder(folder);
  } catch (error) {
    Log.error('cannot read ' + folder + ': ' + error.message);
    return;
  }
  entries.sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
  for (const entry of entries) {
    if (entry.name.startsWith('.')) continue;
    if (entry.isDirectory) {
      if (depth < MAX_FOLDER_DEPTH && !seen.has(entry.fileId)) {
        seen.add(entry.fileId);
        await scanFolder(entry.path, depth + 1, found, seen);
      }
    } else if (entry.isFile && VIDEO_EXTENSIONS.has(extensionOf(entry.name)) && !seen.has(entry.path)) {
      seen.add(entry.path);
      found.push({
        path: entry.path,
        title: titleOf(entry.name),
        extension: extensionOf(entry.name),
        size: entry.size,
        modified: entry.modified,
      });
    }
  }
}

async function findVideos(folders) {
  const found = [];
  const seen = new Set();
  for (const folder of folders) {
    // A folder that cannot be stated cannot be listed either: scanFolder reports it.
    const root = await host.modules.FileSystem.stat(folder).catch(() => null);
    if (root && seen.has(root.fileId)) continue;
    if (root) seen.add(root.fileId);
    await scanFolder(folder, 0, found, seen);
  }
  return found;
}
