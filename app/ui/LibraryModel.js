// What the window shows of the library: the videos that match the search, in the chosen order,
// and which of them are selected. Selection is kept by path, so it survives sorting, filtering
// and rescans. Listeners hear "list" (the items shown changed) and "selection".
// Case and accents do not matter to the search: "cafe" finds "Café".
function searchKeyOf(text) {
  return text.normalize('NFD').replace(/[\u0300-\u036f]/g, '').toLowerCase();
}

// Titles order as people count: "Clip 9" before "Clip 10", ignoring case and accents. Numbers
// are padded to one width, so plain string order does it and sorting 10,000 titles stays quick.
function titleKeyOf(searchKey) {
  return searchKey.replace(/\d+/g, (digits) => digits.replace(/^0+(?=\d)/, '').padStart(20, '0'));
}

function compareTitles(a, b) {
  return a.titleKey < b.titleKey ? -1 : a.titleKey > b.titleKey ? 1 : 0;
}

// When the video joined the library; probes stored before that was kept have the file's date.
function timeAdded(probe) {
  return probe.added || probe.modified || 0;
}

function itemOf({ video, id, probe }) {
  const searchKey = searchKeyOf(video.title);
  return {
    path: video.path,
    id,
    extension: video.extension,
    title: video.title,
    searchKey,
    titleKey: titleKeyOf(searchKey),
    duration: probe.duration,
    size: probe.size,
    width: probe.width,
    height: probe.height,
    thumbnail: probe.thumbnailPath,
    added: timeAdded(probe),
  };
}

// Largest first for the numbers, newest first for dates; the title settles ties.
const ORDERS = {
  name: compareTitles,
  added: (a, b) => b.added - a.added,
  duration: (a, b) => b.duration - a.duration,
  size: (a, b) => b.size - a.size,
};

class LibraryModel extends Emitter {
  constructor(sort) {
    super();
    this.all = [];
    this.sorted = null;
    this.shown = [];
    this.query = '';
    this.sort = sort;
    this.selected = new Set();
    // The item the keyboard moves from, and the one a range selection starts at.
    this.current = null;
    this.anchor = null;
  }

  // `calm` (during a scan): the items shown keep their places and those that arrive join at the
  // end, so nothing moves under the pointer; the order is made whole by the next call without it.
  setEntries(entries, calm = false) {
    this.all = entries.map(itemOf);
    if (calm && this.sorted) {
      const byPath = new Map(this.all.map((item) => [item.path, item]));
      const kept = this.sorted.filter((item) => byPath.has(item.path)).map((item) => byPath.get(item.path));
      const placed = new Set(kept.map((item) => item.path));
      this.sorted = kept.concat(this.inOrder(this.all.filter((item) => !placed.has(item.path))));
    } else {
      this.sorted = null;
    }
    this.refresh();
  }

  inOrder(items) {
    const order = ORDERS[this.sort];
    return items.sort((a, b) => order(a, b) || compareTitles(a, b) || (a.path < b.path ? -1 : 1));
  }

  setQuery(query) {
    this.query = query;
    this.refresh();
  }

  setSort(sort) {
    this.sort = sort;
    this.sorted = null;
    this.refresh();
  }

  refresh() {
    // Sorted once per library and order: typing a search only filters.
    if (!this.sorted) this.sorted = this.inOrder(this.all.slice());
    const words = searchKeyOf(this.query).split(/\s+/).filter(Boolean);
    const matching = words.length === 0 ? this.sorted : this.sorted.filter((item) => words.every((word) => item.searchKey.includes(word)));
    this.shown = matching;
    this.indexOf = new Map(matching.map((item, index) => [item.path, index]));
    // What the search hides cannot stay selected: a key would act on videos out of sight.
    for (const path of [...this.selected]) {
      if (!this.indexOf.has(path)) this.selected.delete(path);
    }
    if (this.current !== null && !this.indexOf.has(this.current)) this.current = null;
    if (this.anchor !== null && !this.indexOf.has(this.anchor)) this.anchor = null;
    this.emit('list');
  }

  isSelected(index) {
    const item = this.shown[index];
    return item !== undefined && this.selected.has(item.path);
  }

  currentIndex() {
    return this.current === null ? -1 : this.indexOf.get(this.current);
  }

  selectedItems() {
    return this.shown.filter((item) => this.selected.has(item.path));
  }

  // `extend` selects the range from the anchor; `toggle` adds or removes one item.
  select(index, { extend = false, toggle = false } = {}) {
    const item = this.shown[index];
    if (!item) return;
    if (extend && this.anchor !== null) {
      const from = this.indexOf.get(this.anchor);
      this.selected = new Set(this.shown.slice(Math.min(from, index), Math.max(from, index) + 1).map((each) => each.path));
    } else if (toggle) {
      if (this.selected.has(item.path)) this.selected.delete(item.path);
      else this.selected.add(item.path);
      this.anchor = item.path;
    } else {
      this.selected = new Set([item.path]);
      this.anchor = item.path;
    }
    this.current = item.path;
    this.emit('selection');
  }

  // Moves the current item by `step` places, stopping at the ends; the first move picks the
  // first item. Answers the new current index, or -1 when nothing is shown.
  move(step, extend) {
    if (this.shown.length === 0) return -1;
    const from = this.currentIndex();
    const to = from < 0 ? 0 : Math.max(0, Math.min(this.shown.length - 1, from + step));
    this.select(to, { extend });
    return to;
  }

  selectAll() {
    this.selected = new Set(this.shown.map((item) => item.path));
    if (this.current === null && this.shown.length > 0) this.current = this.shown[0].path;
    this.emit('selection');
  }

  clearSelection() {
    this.selected.clear();
    this.anchor = null;
    this.emit('selection');
  }
}
