// What the headless run tells its user: where it serves, probe progress, one line per error.
const Log = {
  info(text) {
    if (host.headless) console.log(text);
  },
  error(text) {
    console.error('corvanto: ' + text);
  },
  // On a terminal the progress line rewrites itself; elsewhere every step is a line of its own.
  progress(text) {
    if (!host.headless) return;
    if (host.terminal.stderr) {
      console.error((Log.progressShown ? '\u001b[1A\u001b[2K' : '') + text);
      Log.progressShown = true;
    } else {
      console.error(text);
    }
  },
  endProgress() {
    Log.progressShown = false;
  },
  progressShown: false,
};
