// Two images: a file that does not exist and the one named on the command line.
const ui = host.ui;
const say = (...parts) => console.log(JSON.stringify(parts));
ui.root.set({ direction: 'row', align: 'start' });
const missing = ui.create('image', {
  width: 100, height: 100, src: '/nonexistent/poster.png',
  onError: (body) => say('error', body.src, typeof body.message),
  onLoad: () => say('loaded missing?'),
});
const real = ui.create('image', {
  width: 160, height: 120, fit: 'fill', src: host.argv[0],
  onLoad: (body) => say('load', body),
  onError: (body) => say('error', body.src, body.message),
});
ui.root.append(missing);
ui.root.append(real);
setTimeout(() => say('settled'), 1500);
