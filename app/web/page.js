// The page's start: loads the library once, then shows the grid or one video by the address's
// hash (#/play/ID), so back, forward and reload keep the place.
import { LibraryGrid } from './grid.js';
import { Player } from './player.js';

const $ = (id) => document.getElementById(id);

const state = {
  items: new Map(),
  serverName: 'Corvanto',
  gridScroll: 0,
  // A back link after arriving from the grid goes back in history, so the browser's own back
  // button does not lead into the player again.
  cameFromGrid: false,
  inPlayer: false,
  routed: false,
  failed: false,
};

const grid = new LibraryGrid({ list: $('grid'), status: $('status'), search: $('search'), sort: $('sort') });
const player = new Player($('player-view'), (event) => {
  if (!state.cameFromGrid) return;
  event.preventDefault();
  history.back();
});

function playedId() {
  const match = /^#\/play\/(.+)$/.exec(location.hash);
  if (!match) return null;
  try {
    return decodeURIComponent(match[1]);
  } catch (error) {
    return match[1];
  }
}

function route() {
  // Without the library there is nothing to play: the grid says why.
  const id = state.failed ? null : playedId();
  const showPlayer = id !== null;
  if (showPlayer && !state.inPlayer) state.gridScroll = window.scrollY;
  $('grid-view').hidden = showPlayer;
  $('tools').hidden = showPlayer;
  $('player-view').hidden = !showPlayer;
  if (showPlayer) {
    const item = state.items.get(id);
    state.cameFromGrid = !state.inPlayer && state.routed;
    document.title = item ? `${item.title} · ${state.serverName}` : state.serverName;
    player.open(item, { autoplay: state.cameFromGrid });
    window.scrollTo(0, 0);
  } else {
    player.close();
    document.title = state.serverName;
    if (state.inPlayer) window.scrollTo(0, state.gridScroll);
  }
  state.inPlayer = showPlayer;
  state.routed = true;
}

async function load() {
  try {
    const answer = await fetch('/web/library.json', { cache: 'no-cache' });
    if (!answer.ok) throw new Error(`HTTP ${answer.status}`);
    const library = await answer.json();
    if (typeof library.name === 'string' && library.name) state.serverName = library.name;
    const items = Array.isArray(library.items) ? library.items : [];
    state.items = new Map(items.map((item) => [String(item.id), item]));
    $('server-name').textContent = state.serverName;
    grid.show(items);
  } catch (error) {
    state.failed = true;
    $('status').textContent = 'The library could not be loaded. Reload the page to try again.';
  }
  route();
}

window.addEventListener('hashchange', route);
load();
