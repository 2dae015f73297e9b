// One video at a time, in the browser's own player. A container the browser says it cannot play,
// or a stream whose picture it cannot decode, gets a download and a player-app link instead of a
// dead player.
import { mediaTypeOf } from './format.js';

const CANNOT_PLAY = 'This browser cannot play this video.';
const CANNOT_LOAD = 'The video could not be loaded.';

function element(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

function linkTo(href, text, className) {
  const link = element('a', className, text);
  link.href = href;
  return link;
}

function downloadLink(href, name, text) {
  const link = linkTo(href, text, 'button');
  link.setAttribute('download', name);
  return link;
}

function fileNameOf(item) {
  return item.type ? `${item.title}.${item.type}` : item.title;
}

export function browserCanPlay(item) {
  const type = mediaTypeOf(item.type);
  return type !== '' && document.createElement('video').canPlayType(type) !== '';
}

export class Player {
  constructor(view, onBack) {
    this.view = view;
    this.onBack = onBack;
    this.video = null;
  }

  open(item, { autoplay }) {
    this.close();
    const back = linkTo('#/', '‹ Library', 'back');
    back.addEventListener('click', (event) => this.onBack(event));
    this.view.append(back);
    if (!item) {
      this.view.append(element('p', 'notice', 'This video is no longer in the library.'));
      return;
    }
    this.stage = element('div', 'stage');
    this.view.append(this.stage, element('h2', 'video-title', item.title), this.linksOf(item));
    if (browserCanPlay(item)) this.play(item, autoplay);
    else this.refuse(item, CANNOT_PLAY);
  }

  close() {
    // An element merely taken out of the page would keep its connection and its sound.
    if (this.video) {
      this.video.pause();
      this.video.removeAttribute('src');
      this.video.load();
      this.video = null;
    }
    this.view.replaceChildren();
  }

  play(item, autoplay) {
    const video = element('video');
    video.controls = true;
    video.preload = 'metadata';
    video.playsInline = true;
    if (item.width > 0 && item.height > 0) video.style.setProperty('--ratio', String(item.width / item.height));
    let first = true;
    for (const subtitle of item.subtitles || []) {
      if (!subtitle.vtt) continue;
      const track = element('track');
      track.kind = 'subtitles';
      track.label = subtitle.name;
      track.src = subtitle.vtt;
      track.default = first;
      first = false;
      video.append(track);
    }
    video.addEventListener('error', () => {
      const code = video.error ? video.error.code : 0;
      const undecodable = code === MediaError.MEDIA_ERR_SRC_NOT_SUPPORTED || code === MediaError.MEDIA_ERR_DECODE;
      this.refuse(item, undecodable ? CANNOT_PLAY : CANNOT_LOAD);
    });
    // A stream whose picture the browser cannot decode still loads and plays its sound alone.
    video.addEventListener('loadedmetadata', () => {
      if (video.videoWidth === 0 && item.width > 0) this.refuse(item, CANNOT_PLAY);
    });
    video.src = item.media;
    this.video = video;
    this.stage.append(video);
    if (autoplay) video.play().catch(() => {});
  }

  refuse(item, message) {
    if (this.video) {
      this.video.removeAttribute('src');
      this.video.load();
      this.video = null;
    }
    if (this.videoDownload) this.videoDownload.remove();
    const box = element('div', 'refusal');
    const actions = element('p', 'actions');
    const absolute = new URL(item.media, document.baseURI).href;
    actions.append(
      downloadLink(item.media, fileNameOf(item), 'Download'),
      linkTo(`vlc://${absolute}`, 'Open in a player app', 'button'),
    );
    box.append(element('p', 'refusal-text', message), actions);
    this.stage.replaceChildren(box);
  }

  linksOf(item) {
    const links = element('div', 'links');
    this.videoDownload = null;
    if (browserCanPlay(item)) {
      this.videoDownload = downloadLink(item.media, fileNameOf(item), 'Download video');
      links.append(this.videoDownload);
    }
    const subtitles = item.subtitles || [];
    if (subtitles.length > 0) {
      const row = element('p', 'actions');
      row.append(element('span', 'label', 'Subtitles'));
      for (const subtitle of subtitles) row.append(downloadLink(subtitle.file, subtitle.name, subtitle.name));
      links.append(row);
    }
    return links;
  }
}
