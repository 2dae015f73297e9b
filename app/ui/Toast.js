// At the foot of the library: one short message at a time, with its buttons (Undo, or the
// answers to a question). A message goes after a while; a question waits for its answer. A new
// message takes the place of the last.
const TOAST_MS = 10000;

class Toast {
  // `pressed` runs after any of its buttons: the button pressed is gone, and with it the focus.
  constructor(ui, pressed) {
    this.ui = ui;
    this.pressed = pressed;
    this.view = ui.create('view', { className: 'cv-toast', direction: 'row', gap: 8, align: 'center', visible: false });
    this.text = ui.create('text', { className: 'cv-toast-text', wrap: true, grow: true });
    this.buttons = ui.create('view', { direction: 'row', gap: 8, align: 'center' });
    this.view.append(this.text).append(this.buttons);
    this.shownButtons = [];
    this.timer = null;
  }

  // `buttons`: [{label, primary, run}]; pressing one closes the toast, then runs it.
  say(text, buttons = []) {
    this.show(text, [...buttons, { label: '✕', tooltip: 'Dismiss', run: () => {} }]);
    this.timer = setTimeout(() => this.close(), TOAST_MS);
  }

  // A question is closed by one of its answers.
  ask(text, answers) {
    this.show(text, answers);
  }

  show(text, buttons) {
    this.close();
    this.text.set({ text });
    this.shownButtons = buttons.map(({ label, primary, tooltip, run }) => {
      const button = makeButton(this.ui, label, primary ? ['small', 'primary'] : ['small'], () => {
        this.close();
        this.pressed();
        run();
      });
      if (tooltip) button.set({ tooltip });
      this.buttons.append(button);
      return button;
    });
    this.view.set({ visible: true });
  }

  get isOpen() {
    return this.shownButtons.length > 0;
  }

  close() {
    clearTimeout(this.timer);
    this.timer = null;
    for (const button of this.shownButtons) button.remove();
    this.shownButtons = [];
    this.view.set({ visible: false });
  }
}
