// How numbers read on screen: "1:35:20", "1.4 GB", "1,204", "1080p".
function formatDuration(seconds) {
  const total = Math.max(0, Math.round(Number(seconds) || 0));
  const minutes = Math.floor(total / 60);
  const hours = Math.floor(minutes / 60);
  const pad = (n) => String(n).padStart(2, '0');
  return hours > 0 ? hours + ':' + pad(minutes % 60) + ':' + pad(total % 60) : minutes + ':' + pad(total % 60);
}

// Decimal units, as file managers on the desktop show sizes; one decimal below ten.
function formatSize(bytes) {
  const units = ['bytes', 'KB', 'MB', 'GB', 'TB'];
  const shown = (value) => (value < 9.95 ? Math.round(value * 10) / 10 : Math.round(value));
  let value = Math.max(0, Number(bytes) || 0);
  let unit = 0;
  // Rounding decides the unit: 999,999 bytes read "1.0 MB", not "1000 KB".
  while (unit < units.length - 1 && shown(value) >= 1000) {
    value /= 1000;
    unit += 1;
  }
  if (unit === 0) return value + (value === 1 ? ' byte' : ' bytes');
  return (value < 9.95 ? value.toFixed(1) : String(Math.round(value))) + ' ' + units[unit];
}

function formatCount(count) {
  return String(count).replace(/\B(?=(\d{3})+(?!\d))/g, ',');
}

function plural(count, one, many) {
  return formatCount(count) + ' ' + (count === 1 ? one : many);
}

// How often something repeats: "every 10 minutes", "every 45 seconds".
function everyText(seconds) {
  if (seconds % 3600 === 0) return seconds === 3600 ? 'every hour' : 'every ' + plural(seconds / 3600, 'hour', 'hours');
  if (seconds % 60 === 0) return seconds === 60 ? 'every minute' : 'every ' + plural(seconds / 60, 'minute', 'minutes');
  return 'every ' + plural(seconds, 'second', 'seconds');
}

// Named by the shorter side, so a portrait phone video of 1080×1920 is 1080p too.
function resolutionBadge(width, height) {
  const lines = Math.min(Number(width) || 0, Number(height) || 0);
  if (lines >= 2000) return '4K';
  if (lines >= 1400) return '1440p';
  if (lines >= 1000) return '1080p';
  if (lines >= 700) return '720p';
  if (lines >= 560) return '576p';
  if (lines >= 460) return '480p';
  if (lines > 0) return 'SD';
  return '';
}

// A path that is not UTF-8 comes as a file URL (the FileSystem module's script paths): its name
// is shown decoded, with U+FFFD for each stray byte.
function fileNameOf(path) {
  const name = path.slice(path.lastIndexOf('/') + 1);
  return path.startsWith('file://') ? decodeEscapedName(name) : name;
}

function decodeEscapedName(name) {
  let shown = '';
  let at = 0;
  while (at < name.length) {
    if (name[at] !== '%') {
      shown += name[at];
      at += 1;
      continue;
    }
    // A character takes up to four escaped bytes: the longest run that decodes is one.
    let decoded = null;
    for (let bytes = 4; bytes >= 1 && decoded === null; bytes -= 1) {
      const run = name.slice(at, at + 3 * bytes);
      if (!/^(%[0-9A-Fa-f]{2})+$/.test(run) || run.length !== 3 * bytes) continue;
      try {
        decoded = decodeURIComponent(run);
        at += run.length;
      } catch (error) {
        decoded = null;
      }
    }
    if (decoded === null) {
      decoded = '\uFFFD';
      at += 3;
    }
    shown += decoded;
  }
  return shown;
}
