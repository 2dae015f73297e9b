// Starts the media server on 127.0.0.1 at the port given as the first argument.
(async () => {
  const server = host.modules.KestiHttpServer;
  await server.loadTCPServerVideoListInfo({});
  await server.startTCPServerWithIPAddress('127.0.0.1', Number(host.argv[0]));
  console.log('LISTENING headless=' + host.headless);
})();
