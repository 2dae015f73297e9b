// How values read on the page: "1:02:05", "5:07", "1.5 GB"; how titles are searched and ordered.

export function formatDuration(seconds) {
  const total = Math.round(Number(seconds) || 0);
  if (total <= 0) return '';
  const pad = (n) => String(n).padStart(2, '0');
  const hours = Math.floor(total / 3600);
  const minutes = Math.floor(total / 60) % 60;
  const rest = pad(total % 60);
  return hours > 0 ? `${hours}:${pad(minutes)}:${rest}` : `${minutes}:${rest}`;
}

// Decimal units, as the desktop's file managers count. The rounded value picks the unit, so
// 999,999 bytes read "1.0 MB" rather than "1000.0 KB".
export function formatSize(bytes) {
  let value = Math.max(0, Number(bytes) || 0);
  if (value < 1000) return value === 1 ? '1 byte' : `${value} bytes`;
  const units = ['KB', 'MB', 'GB', 'TB'];
  let unit = 0;
  value /= 1000;
  while (unit < units.length - 1 && Math.round(value * 10) / 10 >= 1000) {
    value /= 1000;
    unit += 1;
  }
  return `${value.toFixed(1)} ${units[unit]}`;
}

// Case and accents do not matter: "ete" finds "Été".
export function searchKey(text) {
  return String(text).normalize('NFD').replace(/[\u0300-\u036f]/g, '').toLowerCase();
}

export function matchesAll(key, query) {
  return searchKey(query).split(/\s+/).filter(Boolean).every((word) => key.includes(word));
}

// "Episode 2" before "Episode 10", whatever the case or accents.
export const compareTitles = new Intl.Collator(undefined, { numeric: true, sensitivity: 'base' }).compare;

const MEDIA_TYPES = {
  mp4: 'video/mp4',
  m4v: 'video/mp4',
  webm: 'video/webm',
  mkv: 'video/x-matroska',
  mov: 'video/quicktime',
  ogv: 'video/ogg',
  ogg: 'video/ogg',
  avi: 'video/x-msvideo',
  wmv: 'video/x-ms-wmv',
  flv: 'video/x-flv',
  ts: 'video/mp2t',
  m2ts: 'video/mp2t',
  mts: 'video/mp2t',
  mpg: 'video/mpeg',
  mpeg: 'video/mpeg',
  '3gp': 'video/3gpp',
};

export function mediaTypeOf(extension) {
  return MEDIA_TYPES[String(extension).toLowerCase()] || '';
}
