// A small tree of views that prints every body and event it receives, one JSON line each.
const ui = host.ui;
const say = (...parts) => console.log(JSON.stringify(parts));

ui.setStyleSheet(`
  .panel { background-color: rgb(200, 40, 60); border-radius: 24px; }
  .plain { background-color: rgb(20, 120, 220); }
  .below { background-color: rgb(30, 160, 90); }
`);
ui.root.set({ direction: 'column', gap: 0, align: 'start' });

// The panel: 400 x 300 at the window's top left, with a right-button handler.
const panel = ui.create('view', {
  className: 'panel', width: 400, height: 300, direction: 'column', align: 'start',
  onRightMouseDown: (body) => say('panel down', body),
});
// A plain child 200 x 100 inside it, 0 px from the panel's left, with only a release handler
// in the second one.
const plain = ui.create('view', { className: 'plain', width: 200, height: 100 });
const upOnly = ui.create('view', {
  className: 'below', width: 200, height: 100,
  onRightMouseUp: (body) => say('upOnly up', body),
});
const label = ui.create('text', { text: 'press me', onPress: (body) => say('label press', Object.keys(body)) });
panel.append(plain);
panel.append(upOnly);
panel.append(label);
ui.root.append(panel);

// Below the panel: a view with no handler anywhere above it.
const orphan = ui.create('view', { width: 400, height: 60, className: 'orphan' });
ui.root.append(orphan);
// A strip that drags the window, and one beside it that does not.
const strip = ui.create('view', { direction: 'row', width: 400, height: 60 });
strip.append(ui.create('view', { className: 'plain', width: 200, height: 60, onResponeMouseDownForWindowDraging: true }));
strip.append(ui.create('view', { className: 'below', width: 200, height: 60 }));
ui.root.append(strip);

// A right click on the orphan strip asks for a menu; the answer is printed.
const menuButton = ui.create('text', {
  text: 'menu', width: 100, height: 30,
  onPress: () => ui.showMenu([{ id: 'open', title: 'Open' }, { id: 'reveal', title: 'Reveal' }, { id: 7, title: 'Seven' }],
                             { x: 420, y: 200 }).then((chosen) => say('menu', chosen)),
});
ui.root.append(menuButton);
say('ready');
