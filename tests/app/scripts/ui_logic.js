// Cases for the window's formatting, the catalog's plain reasons and its library model, run in
// the script host by UiLogicTest after the UI's own sources. Prints each mismatch, or "ok".
const failures = [];
function expect(what, actual, expected) {
  const shown = JSON.stringify(actual);
  if (shown !== JSON.stringify(expected)) failures.push(what + ': ' + shown + ', expected ' + JSON.stringify(expected));
}

for (const [seconds, text] of [[0, '0:00'], [59.6, '1:00'], [95, '1:35'], [5720, '1:35:20'], [-3, '0:00'], [NaN, '0:00']]) {
  expect('formatDuration(' + seconds + ')', formatDuration(seconds), text);
}
for (const [bytes, text] of [[0, '0 bytes'], [1, '1 byte'], [999, '999 bytes'], [1000, '1.0 KB'], [9960, '10 KB'],
  [999999, '1.0 MB'], [12345678, '12 MB'], [1400000000, '1.4 GB'], [5e15, '5000 TB']]) {
  expect('formatSize(' + bytes + ')', formatSize(bytes), text);
}
for (const [count, text] of [[0, '0'], [999, '999'], [1204, '1,204'], [1234567, '1,234,567']]) {
  expect('formatCount(' + count + ')', formatCount(count), text);
}
for (const [width, height, badge] of [[1280, 720, '720p'], [1920, 1080, '1080p'], [1080, 1920, '1080p'],
  [3840, 2160, '4K'], [1920, 800, '720p'], [720, 480, '480p'], [640, 360, 'SD'], [0, 0, '']]) {
  expect('resolutionBadge(' + width + ', ' + height + ')', resolutionBadge(width, height), badge);
}
// A path that is not UTF-8 travels as a file URL; its name shows with U+FFFD for a stray byte.
for (const [path, name] of [['/v/Café 100%.mp4', 'Café 100%.mp4'], ['file:///v/vid%E9o.mp4', 'vid\uFFFDo.mp4'],
  ['file:///v/caf%C3%A9%E9%20%25.mkv', 'café\uFFFD %.mkv'], ['file:///v/%E2%82.ts', '\uFFFD\uFFFD.ts']]) {
  expect('fileNameOf(' + path + ')', fileNameOf(path), name);
}

for (const [failure, reason] of [
  [{ size: 0, code: '-102', reason: 'fetch video: /v/a.mp4 thumbnail failed' }, 'Empty file'],
  [{ size: 4096, code: '-102', reason: 'fetch video: /v/a.mp4 thumbnail failed' }, 'Damaged, incomplete or not a video'],
  [{ size: 4096, code: '-104', reason: 'cannot load KestiFFmpeg: gone' }, 'Corvanto cannot read videos now: cannot load KestiFFmpeg: gone'],
  [{ size: 4096, reason: 'a reason stored by an earlier run' }, 'a reason stored by an earlier run'],
]) {
  expect('unreadableReason(' + JSON.stringify(failure) + ')', unreadableReason(failure), reason);
}

function entry(title, size, duration, added) {
  const path = '/videos/' + title + '.mp4';
  return { video: { path, title, extension: 'mp4' }, id: '00000001', probe: { size, duration, added, width: 1920, height: 1080 } };
}
const model = new LibraryModel('name');
model.setEntries([entry('Clip 10', 30, 60, 3), entry('Café Morning', 20, 10, 1), entry('Clip 9', 10, 90, 2),
  entry('Gamma Ray', 40, 5, 4)]);
const titles = () => model.shown.map((item) => item.title);
expect('by name, numbers in order', titles(), ['Café Morning', 'Clip 9', 'Clip 10', 'Gamma Ray']);
for (const [order, expected] of [['added', ['Gamma Ray', 'Clip 10', 'Clip 9', 'Café Morning']],
  ['duration', ['Clip 9', 'Clip 10', 'Café Morning', 'Gamma Ray']], ['size', ['Gamma Ray', 'Clip 10', 'Café Morning', 'Clip 9']]]) {
  model.setSort(order);
  expect('by ' + order, titles(), expected);
}
model.setSort('name');
for (const [query, expected] of [['cafe', ['Café Morning']], ['CLIP', ['Clip 9', 'Clip 10']], ['ray gam', ['Gamma Ray']],
  ['  ', ['Café Morning', 'Clip 9', 'Clip 10', 'Gamma Ray']], ['nothing', []]]) {
  model.setQuery(query);
  expect('search "' + query + '"', titles(), expected);
}

model.setQuery('');
expect('the first move picks the first', model.move(1, false), 0);
expect('moves stop at the end', [model.move(10, false), model.move(-10, false)], [3, 0]);
model.move(2, true);
expect('a move with Shift extends from the anchor', model.selectedItems().map((item) => item.title), ['Café Morning', 'Clip 9', 'Clip 10']);
model.select(3, { toggle: true });
expect('Command adds one', model.selected.size, 4);
model.setQuery('clip');
expect('the search drops what it hides from the selection', model.selectedItems().map((item) => item.title), ['Clip 9', 'Clip 10']);
model.selectAll();
model.setQuery('');
expect('select all takes only what is shown', model.selected.size, 2);

// During a scan, arrivals join at the end and nothing shown moves; the order is whole again after.
const scanned = new LibraryModel('name');
const clip = (title) => entry(title, 10, 10, 1);
scanned.setEntries([clip('b'), clip('d')]);
scanned.setEntries([clip('a'), clip('b'), clip('c'), clip('d'), clip('e')], true);
expect('arrivals join at the end', scanned.shown.map((item) => item.title), ['b', 'd', 'a', 'c', 'e']);
scanned.setEntries([clip('a'), clip('c'), clip('d'), clip('e')], true);
expect('what leaves leaves', scanned.shown.map((item) => item.title), ['d', 'a', 'c', 'e']);
scanned.setEntries([clip('a'), clip('c'), clip('d'), clip('e')]);
expect('in order once the scan ends', scanned.shown.map((item) => item.title), ['a', 'c', 'd', 'e']);

console.log(failures.length === 0 ? 'ok' : failures.join('\n'));
host.exit(failures.length === 0 ? 0 : 1);
