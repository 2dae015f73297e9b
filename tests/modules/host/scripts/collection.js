// Garbage left by large texts across the bridge is collected while the script only waits.
const probe = host.modules.HostProbe;
(async () => {
  let garbage = { rows: Array.from({ length: 1000 }, (_, i) => ({ i })) };
  const weak = new WeakRef(garbage);
  garbage = null;
  await probe.echoString('x'.repeat(9 << 20));
  const poll = setInterval(() => {
    if (weak.deref() !== undefined) return;
    clearInterval(poll);
    console.log('collected');
    host.exit(0);
  }, 50);
})();
