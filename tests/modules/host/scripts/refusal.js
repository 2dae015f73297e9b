const probe = host.modules.HostProbe;
const attempts = [
  () => probe.add('2', 3),
  () => probe.add(2),
  () => probe.add(1, 2, 3),
  () => probe.echoString(null),
  () => probe.echoString(5),
  () => probe.echoArray({}),
  () => probe.echoObject([1]),
  () => host.addListener('HostEvents', 'noSuchEvent', () => {}),
  () => host.addListener('NoSuchModule', 'withBody', () => {}),
];
for (const attempt of attempts) {
  try {
    attempt();
    console.log('accepted');
  } catch (error) {
    console.log(error instanceof TypeError, error.message);
  }
}
console.log('native calls', probe.calls());
host.exit(0);
