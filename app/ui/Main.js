// Starts the library service, and the window's library view when there is a window.
async function main() {
  const settings = await Settings.load(host.argv);
  const serverName = await host.modules.DeviceInfo.getHostName();
  const catalog = await Catalog.open();
  const service = new LibraryService(settings, catalog, serverName);
  if (host.ui) new LibraryWindow(host.ui, service);
  Log.info('Library: ' + settings.folders.join(', '));
  await service.start();
}

main().catch((error) => {
  Log.error(error.message);
  host.exit(1);
});
