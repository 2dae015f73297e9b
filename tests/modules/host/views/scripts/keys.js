// Focusable views stacked 40 px apart, each claiming its own list of keys, printing what they
// receive; and every KestiKeyBoard event, which only keys that no view claims produce.
const ui = host.ui;
const say = (...parts) => console.log(JSON.stringify(parts));
const lists = [['delete'], ['\x7f'], ['Tab'], ['\t'], ['Esc'], ['\r'],
               ['ArrowLeft', 'ArrowRight', 'ArrowUp', 'ArrowDown'], ['a']];
ui.root.set({ direction: 'column', align: 'start' });
lists.forEach((validKeysDown, index) => {
  ui.root.append(ui.create('view', {
    width: 300, height: 40, focusable: true, validKeysDown, validKeysUp: [],
    onKeyDown: (body) => say('down', index, body),
    onKeyUp: (body) => say('up', index, body),
  }));
});
for (const name of ['Command_Down', 'Command_Up', 'Shift_Down', 'Shift_Up', 'Delete_Down', 'Blank_Down',
                    'ESC_Down', 'Return_Down', 'Left_Down', 'Up_Down']) {
  host.addListener('KestiKeyBoard', name, () => say('kesti', name));
}
setTimeout(() => say('ready'), 300);
