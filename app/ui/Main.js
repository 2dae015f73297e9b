// The library service: finds the videos of the library folders, serves them and announces
// the server; rescans on an interval and reloads the list when it changed.
async function buildRecord(settings, catalog, serverName) {
  const videos = await findVideos(settings.folders);
  const entries = await catalog.update(videos);
  return makeVideoListInfo(serverName, entries);
}

async function main() {
  const settings = await loadSettings(host.argv);
  const serverName = await host.modules.DeviceInfo.getHostName();
  const catalog = await Catalog.open();
  const libraryWindow = host.ui ? new LibraryWindow(host.ui) : null;
  Log.info('Library: ' + settings.folders.join(', '));

  let record = await buildRecord(settings, catalog, serverName);
  const port = await startServer(record);
  const addresses = (await host.modules.DeviceInfo.getIPv4Addresses()).map((entry) => entry.address);
  const urls = ['127.0.0.1', ...addresses].map((address) => 'http://' + address + ':' + port + '/list');
  Log.info('Serving ' + record.items.length + ' videos on port ' + port + ': ' + urls.join(' '));
  if (libraryWindow) libraryWindow.show(record, port);

  if (settings.announce) {
    await new Announcer(serverName, port).start().catch((error) => Log.error('cannot announce: ' + error.message));
  }

  let scanning = false;
  setInterval(async () => {
    if (scanning) return;
    scanning = true;
    try {
      const next = await buildRecord(settings, catalog, serverName);
      if (JSON.stringify(next) !== JSON.stringify(record)) {
        record = next;
        await loadRecord(record);
        if (libraryWindow) libraryWindow.show(record, port);
        Log.info('Library changed: serving ' + record.items.length + ' videos');
      }
    } catch (error) {
      Log.error('rescan failed: ' + error.message);
    } finally {
      scanning = false;
    }
  }, settings.rescanSeconds * 1000);
}

main().catch((error) => {
  Log.error(error.message);
  host.exit(1);
});
