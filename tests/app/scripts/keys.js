// Prints every KestiKeyBoard event as "KEY <name>"; with "--entry" in its arguments it first
// puts a focused text entry into the window.
const KEY_EVENTS = [
  'Command+A_Down', 'Command+A_Up', 'Command_Down', 'Command_Up', 'Shift_Down', 'Shift_Up',
  'Delete_Down', 'Delete_Up', 'Blank_Down', 'Blank_Up', 'ESC_Down', 'ESC_Up',
  'Return_Down', 'Return_Up', 'Up_Down', 'Up_Up', 'Down_Down', 'Down_Up',
  'Left_Down', 'Left_Up', 'Right_Down', 'Right_Up',
];
for (const name of KEY_EVENTS) host.addListener('KestiKeyBoard', name, (body) => console.log('KEY ' + name + (body === null ? '' : ' with a body')));
(async () => {
  if (host.argv.includes('--entry')) await host.modules.ShellProbe.addTextEntry('hello');
  // The listener-added calls run on the module's queue: give them a moment.
  setTimeout(() => console.log('READY headless=' + host.headless), 300);
})();
