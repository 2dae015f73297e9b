Promise.reject(new Error('nobody catches this'));
host.modules.HostProbe.rejectWith('-7', 'native rejection');
setTimeout(() => {
  throw new Error('thrown in a timer');
}, 10);
host.addListener('HostEvents', 'withBody', () => {
  throw new Error('thrown in a listener');
});
host.modules.HostEvents.emit('withBody', {});
setTimeout(() => {
  console.log('still running');
  host.exit(0);
}, 150);
