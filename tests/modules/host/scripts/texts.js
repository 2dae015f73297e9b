// Each string as the script holds it: its kind, its length in UTF-16 units, its text.
const probe = host.modules.HostProbe;
(async () => {
  for (const kind of ['json', 'unicode', 'nul', 'invalid', 'surrogate', 'empty']) {
    const text = await probe.resolveText(kind);
    console.log(JSON.stringify([kind, typeof text, text.length, text]));
  }
  host.exit(0);
})();
