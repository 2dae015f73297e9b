// Runs the media server: loads the record and the subtitle formats and listens on every address,
// on the port the settings fix or on the first free one from 8090 up. The server for TVs gets
// the same record, with the library folders its tree is made of.
const FIRST_PORT = 8090;
const PORTS_TO_TRY = 100;
const SUBTITLE_FORMATS = ['srt', 'ass', 'ssa', 'vtt', 'sub', 'smi'];

// The two servers load it each on a queue of their own, side by side; `record` is the record
// as host.argumentText made it, made into text once for both.
async function loadRecord(record, folders) {
  await Promise.all([
    host.modules.KestiHttpServer.loadTCPServerVideoListInfo(record),
    host.modules.KestiMediaServer.loadMediaServerLibrary(record, folders, SUBTITLE_FORMATS),
  ]);
}

async function listenOn(port) {
  await host.modules.KestiHttpServer.startTCPServerWithIPAddress('0.0.0.0', port);
  return port;
}

// `willListen(port)` hears of each port before the server binds it: what runs beside the server
// can start with it rather than half a second after.
async function startServer(record, folders, fixedPort, willListen = () => {}) {
  const server = host.modules.KestiHttpServer;
  // The formats first: every answer made from the record finds them there.
  await server.loadTCPServerSubtitleFileFormats(SUBTITLE_FORMATS);
  await loadRecord(record, folders);
  if (fixedPort) {
    if (!(await server.checkTCPPortAvailable(fixedPort))) throw new Error('port ' + fixedPort + ' is in use');
    willListen(fixedPort);
    return listenOn(fixedPort);
  }
  for (let port = FIRST_PORT; port < FIRST_PORT + PORTS_TO_TRY; port += 1) {
    if (!(await server.checkTCPPortAvailable(port))) continue;
    willListen(port);
    try {
      return await listenOn(port);
    } catch (error) {
      // Taken between the probe and the bind: the next port will do.
      Log.error('cannot listen on port ' + port + ': ' + error.message);
    }
  }
  throw new Error('no free port from ' + FIRST_PORT + ' to ' + (FIRST_PORT + PORTS_TO_TRY - 1));
}

async function stopServer() {
  await host.modules.KestiHttpServer.closeTCPServer();
}
