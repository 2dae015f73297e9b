// Announces the server on the LAN: every few seconds a small JSON text (name, address, port)
// goes to the broadcast address of each LAN interface.
const ANNOUNCE_PORT = 8091;
const ANNOUNCE_INTERVAL_MS = 3000;

class Announcer {
  constructor(name, port) {
    this.name = name;
    this.port = port;
    this.socket = -1;
    this.reported = new Set();
    this.timer = null;
  }

  // One line per distinct failure: the announcement repeats every few seconds.
  report(text) {
    if (this.reported.has(text)) return;
    this.reported.add(text);
    Log.error(text);
  }

  async start() {
    this.socket = await host.modules.KestiHttpServer.startUDPBroadcastSocket(ANNOUNCE_PORT);
    await this.announce();
    this.timer = setInterval(() => this.announce(), ANNOUNCE_INTERVAL_MS);
  }

  async stop() {
    if (this.timer) clearInterval(this.timer);
    this.timer = null;
    if (this.socket >= 0) await host.modules.KestiHttpServer.closeSocketUDP(this.socket).catch(() => null);
    this.socket = -1;
  }

  async announce() {
    const server = host.modules.KestiHttpServer;
    try {
      const broadcasts = (await server.getSocketUDPBroadcastAddresses()) || [];
      const interfaces = await host.modules.DeviceInfo.getIPv4Addresses();
      for (const broadcast of broadcasts) {
        const owner = interfaces.find((entry) => entry.broadcast === broadcast);
        if (!owner) continue;
        const text = JSON.stringify({ name: this.name, address: owner.address, port: this.port });
        await server.sendBroadcast([broadcast], text);
      }
    } catch (error) {
      this.report('cannot announce: ' + error.message);
    }
  }
}
