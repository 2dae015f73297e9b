// The window's controls, made of the host's plain views: GTK's own buttons would not take the
// stylesheet's look. Each takes the keyboard focus with Tab and answers Return and Space as a
// click does.
const ACTIVATION_KEYS = ['Enter', ' '];
const MODIFIER_KEYS = ['shift', 'command'];
// A modifier key reaches the focused view alone: a focused control passes it on here, so that
// the window hears of a held Shift whichever control has the focus.
const passedModifiers = new Emitter();

function makePressable(ui, props, onPress) {
  const key = (down) => (event) => {
    if (MODIFIER_KEYS.includes(event.key)) passedModifiers.emit('modifier', { event, down });
    else if (down) onPress({});
  };
  return ui.create('view', {
    ...props, cursor: 'pointer', focusable: true, focusOnClick: false, onPress,
    validKeysDown: ACTIVATION_KEYS, validKeysUp: [], onKeyDown: key(true), onKeyUp: key(false),
  });
}

// A pressable label.
function makeButton(ui, label, classes, onPress) {
  const button = makePressable(ui, { className: ['cv-button', ...classes], align: 'center' }, onPress);
  button.append(ui.create('text', { text: label }));
  return button;
}

// A round button with a symbolic icon of the desktop's theme, in the text colour.
function makeIconButton(ui, icon, classes, tooltip, onPress) {
  const button = makePressable(ui, { className: ['cv-icon-button', ...classes], align: 'center', tooltip }, onPress);
  button.append(ui.create('icon', { className: 'cv-icon', name: icon, grow: true }));
  return button;
}

// Free space along a row or column, for pushing what follows to the far end.
function makeSpacer(ui) {
  return ui.create('view', { grow: true });
}
