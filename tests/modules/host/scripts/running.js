host.addListener('HostEvents', 'withBody', () => {});
console.log('ready');
