const events = host.modules.HostEvents;
const received = [];
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
(async () => {
  const withBody = host.addListener('HostEvents', 'withBody', (body) => received.push(['withBody', body]));
  const withoutBody = host.addListener('HostEvents', 'withoutBody', (body) => received.push(['withoutBody', body]));
  await events.emit('withBody', { n: 1 });
  await events.emit('withoutBody');
  withBody.remove();
  withBody.remove();
  await events.emit('withBody', { n: 2 });
  withoutBody.remove();
  await events.emit('withoutBody');
  await pause(50);
  console.log(JSON.stringify(received));
  console.log(JSON.stringify(await events.observations()));
  host.exit(0);
})();
