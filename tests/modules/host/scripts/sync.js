const probe = host.modules.HostProbe;
console.log(probe.add(2, 3), JSON.stringify(probe.describe({ x: 1, y: [true] })));
console.log(JSON.stringify(probe.constants));
console.log(host.headless, JSON.stringify(host.argv), JSON.stringify(host.terminal));
host.exit(0);
