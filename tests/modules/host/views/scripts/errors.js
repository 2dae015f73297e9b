// Every misuse of host.ui throws a TypeError that says what was wrong; prints each message.
const ui = host.ui;
const attempt = (what) => {
  try {
    what();
    console.log(JSON.stringify(['no error']));
  } catch (error) {
    console.log(JSON.stringify([error instanceof TypeError, error.message]));
  }
};
const box = ui.create('view');
const inner = ui.create('view');
box.append(inner);
const label = ui.create('text', { text: 'x' });
attempt(() => ui.create('button'));
attempt(() => ui.create('text', { txet: 'typo' }));
attempt(() => ui.create('view', { gap: 'wide' }));
attempt(() => ui.create('view', { direction: 'diagonal' }));
attempt(() => label.append(ui.create('view')));
attempt(() => inner.append(box));
attempt(() => ui.root.remove());
attempt(() => label.scrollTo(3));
attempt(() => label.set({ ellipsize: 42 }));
box.remove();
attempt(() => inner.set({ gap: 2 }));
attempt(() => label.set({ text: 'still here' }));
// Long enough for the window to come up, which the test waits for.
setTimeout(() => host.exit(0), 1000);
