// Runs the media server: loads the record and the subtitle formats, finds a free port from
// 8090 up and listens on every address.
const FIRST_PORT = 8090;
const PORTS_TO_TRY = 100;
const SUBTITLE_FORMATS = ['srt', 'ass', 'ssa', 'vtt', 'sub', 'smi'];

async function loadRecord(record) {
  await host.modules.KestiHttpServer.loadTCPServerVideoListInfo(record);
}

async function startServer(record) {
  const server = host.modules.KestiHttpServer;
  await loadRecord(record);
  await server.loadTCPServerSubtitleFileFormats(SUBTITLE_FORMATS);
  for (let port = FIRST_PORT; port < FIRST_PORT + PORTS_TO_TRY; port += 1) {
    if (!(await server.checkTCPPortAvailable(port))) continue;
    try {
      await server.startTCPServerWithIPAddress('0.0.0.0', port);
      return port;
    } catch (error) {
      // Taken between the probe and the bind: the next port will do.
      Log.error('cannot listen on port ' + port + ': ' + error.message);
    }
  }
  throw new Error('no free port from ' + FIRST_PORT + ' to ' + (FIRST_PORT + PORTS_TO_TRY - 1));
}
