// The library as cards: filtered by the search box as one types, in the chosen order. Cards are
// made once per load and only reordered, so typing stays quick on a large library.
import { compareTitles, formatDuration, formatSize, matchesAll, searchKey } from './format.js';

const byTitle = (a, b) => compareTitles(a.item.title, b.item.title);
const number = (value) => Number(value) || 0;

// Newest, longest and largest first; the title settles ties.
const ORDERS = {
  name: byTitle,
  added: (a, b) => number(b.item.added) - number(a.item.added) || byTitle(a, b),
  duration: (a, b) => number(b.item.duration) - number(a.item.duration) || byTitle(a, b),
  size: (a, b) => number(b.item.size) - number(a.item.size) || byTitle(a, b),
};

const SORT_KEY = 'corvanto.sort';
const ADDED = new Intl.DateTimeFormat(undefined, { dateStyle: 'medium' });

function element(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

function thumbnailOf(item) {
  const frame = element('div', 'thumb');
  if (item.thumbnail) {
    const image = element('img');
    image.loading = 'lazy';
    image.decoding = 'async';
    image.alt = '';
    // A video without a thumbnail keeps the frame's neutral placeholder.
    image.addEventListener('error', () => image.remove(), { once: true });
    image.src = item.thumbnail;
    frame.append(image);
  }
  if (item.type) frame.append(element('span', 'badge', String(item.type).toUpperCase()));
  const duration = formatDuration(item.duration);
  if (duration) frame.append(element('span', 'length', duration));
  return frame;
}

function cardOf(item) {
  const link = element('a', 'card');
  link.href = `#/play/${encodeURIComponent(item.id)}`;
  link.dataset.id = String(item.id);
  // The duration sits on the thumbnail; the line below says how big and how recent.
  const added = Number(item.added) > 0 ? ADDED.format(new Date(Number(item.added))) : '';
  const details = [formatSize(item.size), added].filter(Boolean).join(' · ');
  link.append(thumbnailOf(item), element('span', 'title', item.title), element('span', 'meta', details));
  link.title = item.title;
  const entry = element('li');
  entry.append(link);
  return entry;
}

export class LibraryGrid {
  constructor({ list, status, search, sort }) {
    this.list = list;
    this.status = status;
    this.search = search;
    this.sort = sort;
    this.cards = [];
    const saved = localStorage.getItem(SORT_KEY);
    if (saved in ORDERS) sort.value = saved;
    search.addEventListener('input', () => this.update());
    sort.addEventListener('change', () => {
      localStorage.setItem(SORT_KEY, sort.value);
      this.update();
    });
  }

  show(items) {
    this.cards = items.map((item) => ({ item, key: searchKey(item.title), node: cardOf(item) }));
    this.update();
  }

  update() {
    const query = this.search.value.trim();
    const shown = this.cards.filter((card) => matchesAll(card.key, query));
    shown.sort(ORDERS[this.sort.value] || byTitle);
    this.list.replaceChildren(...shown.map((card) => card.node));
    this.status.textContent = this.statusText(shown.length, query);
    this.status.classList.toggle('empty', shown.length === 0);
  }

  statusText(count, query) {
    if (this.cards.length === 0) return 'No videos yet.';
    if (count === 0) return `No videos match "${query}"`;
    const videos = (n) => (n === 1 ? '1 video' : `${n.toLocaleString()} videos`);
    return query ? `${count.toLocaleString()} of ${videos(this.cards.length)}` : videos(count);
  }
}
